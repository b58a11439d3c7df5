// SPDX-License-Identifier: GPL-3.0-or-later
// Text conversion between the system code page and UTF-16.
//
// The system code page is UTF-8 here (CP_ACP means CP_UTF8). Text is bytes
// that need not be UTF-8 (a file name is whatever bytes it was made with),
// so a byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC00 + byte in UTF-16, and that surrogate becomes the byte again: bytes
// survive the round trip to UTF-16 and back unchanged, as with Python's
// surrogateescape. Any other lone surrogate becomes U+FFFD in UTF-8.
// Pure functions, callable from any thread.
#pragma once

#include "platform/win32/win32_types.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// The published conversions. A length of -1 means "0-terminated, terminator
// included". With 0 for the output size they give the size needed; otherwise
// the count written, or 0 when the output is too small or the code page is
// neither CP_ACP nor CP_UTF8. Flags and default characters are not supported
// and must be 0 / null.
[[nodiscard]] int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                                      int wideLength);
[[nodiscard]] int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                                      int multiByteLength, LPCSTR defaultChar, BOOL* usedDefaultChar);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
