// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's mixer functions by their published names, the way a system
// library offers its exports to a program that binds them by name.
//
// Contract: any thread; the table is fixed at build time.
#pragma once

#include "platform/win32/win32_module.h"

// The function named `name` ("mixerOpen", "mixerGetLineInfoA"...), to be
// cast back to its own type; null when the layer has none of that name.
FARPROC MixerGetProcAddress(LPCSTR name);
