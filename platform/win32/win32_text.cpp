// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_text.h"

#include <cstring>

namespace {

// Converts text both ways between UTF-8 bytes and UTF-16 units so that bytes outside valid UTF-8
// can be recovered. Each published function checks its arguments, settles the input length,
// converts into a temporary string and only then reports the size or copies it out, so a buffer
// that is too small is left untouched. DecodeUtf8 and AppendUtf8 deal with single code points; the
// string functions split and join the surrogate pairs.
constexpr char32_t kReplacement = 0xFFFD;

// A byte that is not part of valid UTF-8 stands for itself as the lone low
// surrogate U+DC00 + byte (U+DC80..U+DCFF), as Python's surrogateescape
// does: file names are bytes, and one that is not UTF-8 must still name its
// file after a round trip through UTF-16.
constexpr char32_t kEscapeBase = 0xDC00;
// Bytes below 0x80 decode as themselves, so U+DC00 to U+DC7F are not escapes; found alone, they
// become U+FFFD.
constexpr char32_t kFirstEscape = 0xDC80;
constexpr char32_t kLastEscape = 0xDCFF;

// Decodes one code point at `i`, advancing it; invalid or overlong
// sequences and encoded surrogates give the escape of their first byte and
// consume that byte alone.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kEscapeBase + lead;
  }
  // i + extra is the index of the last continuation byte, so a sequence cut off by the end of the
  // text is caught before any read past it.
  if (i + extra >= text.size()) {
    ++i;
    return kEscapeBase + lead;
  }
  for (std::size_t k = 1; k <= extra; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kEscapeBase + lead;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // C0 80 would give 0, below the two-byte minimum of 0x80. ED B2 80 would give U+DC80, which
  // would come back as the single byte 80, so encoded surrogates must be refused for the round
  // trip to hold.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kEscapeBase + lead;
  }
  i += extra + 1;
  return cp;
}

// Expects a code point up to U+10FFFF that is no surrogate; Utf16ToUtf8 sorts those out first.
// U+20AC takes the three-byte branch: E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // A byte yields at most one unit (four bytes make a pair), so the string does not grow past
  // this.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
      // DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // Steps past the low half, which would otherwise be read again as a lone surrogate, and as a
      // raw byte when within U+DC80..U+DCFF.
      ++i;
    } else if (cp >= kFirstEscape && cp <= kLastEscape) {
      out += static_cast<char>(cp - kEscapeBase);
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // No byte stands behind any other lone surrogate.
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                        int wideLength) {
  if (!KnownCodePage(codePage) || flags != 0 || !multiByte || multiByteLength < -1 || wideLength < 0) return 0;
  // With an explicit length, nulls inside the text are converted like other characters and no
  // terminator is added.
  std::size_t length = multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(multiByteLength);
  std::u16string converted = Utf8ToUtf16(std::string_view(multiByte, length));
  if (wideLength == 0) return static_cast<int>(converted.size());
  if (converted.size() > static_cast<std::size_t>(wideLength)) return 0;
  std::memcpy(wide, converted.data(), converted.size() * sizeof(WCHAR));
  return static_cast<int>(converted.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte, int multiByteLength,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (!KnownCodePage(codePage) || flags != 0 || defaultChar || usedDefaultChar || !wide || wideLength < -1 ||
      multiByteLength < 0)
    return 0;
  std::size_t length = 0;
  if (wideLength == -1) {
    while (wide[length]) ++length;
    // Counts the terminator, so it is converted and included in the result.
    ++length;
  } else {
    length = static_cast<std::size_t>(wideLength);
  }
  std::string converted = Utf16ToUtf8(std::u16string_view(wide, length));
  if (multiByteLength == 0) return static_cast<int>(converted.size());
  if (converted.size() > static_cast<std::size_t>(multiByteLength)) return 0;
  std::memcpy(multiByte, converted.data(), converted.size());
  return static_cast<int>(converted.size());
}
