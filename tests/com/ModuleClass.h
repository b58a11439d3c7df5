// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/win32/win32_types.h"

// {5B8E2F41-7C3A-4D19-B6E0-8A1F4C2D9E73}: served by the test server module.
inline constexpr CLSID CLSID_ModuleClass = {
    0x5B8E2F41, 0x7C3A, 0x4D19, {0xB6, 0xE0, 0x8A, 0x1F, 0x4C, 0x2D, 0x9E, 0x73}};
