// SPDX-License-Identifier: GPL-3.0-or-later
// The class that wavdest.ax serves.
#pragma once

#include "platform/win32/win32_types.h"

// {3C78B8E2-6C4D-11D1-ADE2-0000F8754B99}
inline constexpr CLSID CLSID_WavDest = {0x3C78B8E2, 0x6C4D, 0x11D1, {0xAD, 0xE2, 0x00, 0x00, 0xF8, 0x75, 0x4B, 0x99}};
