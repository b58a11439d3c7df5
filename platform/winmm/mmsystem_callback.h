// SPDX-License-Identifier: GPL-3.0-or-later
// How the multimedia functions call back (mmsystem.h): the kinds of callback
// that waveInOpen and mixerOpen take in their open flags.
#pragma once

#include "platform/win32/win32_types.h"

constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_TASK = 0x00020000;
constexpr DWORD CALLBACK_THREAD = CALLBACK_TASK;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_EVENT = 0x00050000;
