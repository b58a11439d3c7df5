// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/TargetPath.h"

#include "converter/MediaExtension.h"
#include "converter/SplitPath.h"

#include <QFile>

namespace {

// The batch has always cut four characters, meant for ".xxx"; a longer
// extension keeps its dot in the base name.
constexpr int kCutExtension = 4;

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that `lead` starts, 1 for a byte that
// starts none.
qsizetype SequenceLength(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 1;
}

// Where the last `count` characters of `text` begin; 0 when it has no more.
qsizetype StartOfLastCharacters(const QByteArray& text, int count) {
  qsizetype end = text.size();
  for (int n = 0; n < count && end > 0; ++n) {
    // The longest whole sequence that ends at `end`, else its last byte.
    qsizetype start = end - 1;
    for (qsizetype lead = end - 1; lead >= 0 && lead >= end - 4; --lead) {
      if (IsContinuation(text[lead])) continue;
      bool whole = SequenceLength(text[lead]) == end - lead;
      for (qsizetype k = lead + 1; whole && k < end; ++k) whole = IsContinuation(text[k]);
      if (whole) start = lead;
      break;
    }
    end = start;
  }
  return end;
}

}  // namespace

QByteArray TargetPath(const QByteArray& outputFolder, const QByteArray& sourcePath, const QByteArray& extension) {
  const QByteArray name = SplitPath(sourcePath, PathPart::Name);
  // A name that only the engine's extensions list ("song.flac") loses its
  // extension whole; four characters would leave "song.".
  const qsizetype dot = name.lastIndexOf('.');
  const bool byItsExtension = dot > 0 && !IsMediaFileName(QFile::decodeName(name));
  return outputFolder + '/' + name.left(byItsExtension ? dot : StartOfLastCharacters(name, kCutExtension)) + extension;
}
