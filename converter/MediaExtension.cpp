// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/MediaExtension.h"

namespace {
// Searched whole, bars included: the entry "mpeg" has no dot so that a
// four-character tail of ".mpeg" still finds it.
constexpr char16_t kMediaExtensions[] = u".wav|.avi|.mp3|mpeg|.wmv|.asf|.mid|.mpg";
}  // namespace

bool IsMediaFileName(const QString& name) {
  QString tail = name.right(4);
  for (QChar& c : tail) {
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
  }
  return QStringView(kMediaExtensions).contains(tail);
}
