// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the fields of a RIFF file: four-character codes, and the
// little-endian sizes (ReadLe32, platform/win32/LittleEndian.h). Pure
// functions, any thread.
#pragma once

#include "platform/win32/LittleEndian.h"
#include "platform/win32/win32_types.h"

// "RIFF", "fmt "...: the code as a RIFF file stores it, read little-endian.
constexpr DWORD FourCc(const char (&code)[5]) {
  return static_cast<DWORD>(code[0]) | static_cast<DWORD>(code[1]) << 8 | static_cast<DWORD>(code[2]) << 16 |
         static_cast<DWORD>(code[3]) << 24;
}
