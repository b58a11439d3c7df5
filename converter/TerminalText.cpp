// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/TerminalText.h"

namespace {

// The length of the whole, shortest-form UTF-8 sequence of a character that
// a terminal prints as text at `at`; 0 when the byte there starts none (a
// control character, a stray byte, an overlong form, a surrogate...).
qsizetype PrintableLength(const QByteArray& bytes, qsizetype at) {
  const auto byte = [&](qsizetype index) { return static_cast<unsigned char>(bytes[index]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  qsizetype length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the bytes counts as none, which also keeps the loop below
  // from reading past the end.
  if (at + length > bytes.size()) return 0;
  for (qsizetype next = at + 1; next < at + length; ++next) {
    if ((byte(next) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
    code = (code << 6) | (byte(next) & 0x3F);
  }
  const bool c1 = code >= 0x80 && code <= 0x9F;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // A value below `least` had a shorter form: E0 80 AF decodes to 0x2F, under 0x800. F4 90 80 80
  // passes the lead test but gives 0x110000, past the last code point.
  return code < least || code > 0x10FFFF || c1 || surrogate ? 0 : length;
}

void AppendEscaped(QByteArray& text, unsigned char byte) {
  static constexpr struct {
    unsigned char byte;
    char letter;
  } kLetters[] = {{'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}};
  for (const auto& entry : kLetters)
    if (entry.byte == byte) {
      text += '\\';
      text += entry.letter;
      return;
    }
  // Two, three and three bits make the octal digits: 0x1B becomes \033.
  text += '\\';
  text += static_cast<char>('0' + (byte >> 6));
  text += static_cast<char>('0' + ((byte >> 3) & 7));
  text += static_cast<char>('0' + (byte & 7));
}

bool IsPrintable(const QByteArray& bytes) {
  for (qsizetype at = 0; at < bytes.size();) {
    const qsizetype length = PrintableLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

QByteArray QuotedTerminalText(const QByteArray& bytes) {
  // TerminalText already puts quotes around unprintable bytes, so none are added to its result.
  return IsPrintable(bytes) ? "'" + bytes + "'" : TerminalText(bytes);
}

QByteArray TerminalText(const QByteArray& bytes) {
  if (IsPrintable(bytes)) return bytes;

  QByteArray quoted;
  for (qsizetype at = 0; at < bytes.size();) {
    if (PrintableLength(bytes, at) > 0) {
      quoted += '\'';
      // The branch was chosen by this same test at the same position, so each run takes at least
      // one character and the outer loop advances.
      for (qsizetype length; at < bytes.size() && (length = PrintableLength(bytes, at)) > 0; at += length) {
        if (bytes[at] == '\'')
          quoted += "'\\''";
        else
          quoted += bytes.mid(at, length);
      }
      quoted += '\'';
    } else {
      quoted += "$'";
      // Goes byte by byte, since the rest of a broken sequence must be judged anew: E2 82 before
      // "A" gives \342\202, and "A" then starts a quoted run.
      for (; at < bytes.size() && PrintableLength(bytes, at) == 0; ++at)
        AppendEscaped(quoted, static_cast<unsigned char>(bytes[at]));
      quoted += '\'';
    }
  }
  return quoted;
}
