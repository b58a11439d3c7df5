// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/SizeText.h"

#include <cstdio>
#include <cstdlib>

QString SizeText(std::int64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.13g", static_cast<double>(bytes) / 1000000.0);
  QString result = QString::fromLatin1(text);
  // The C library writes at least two exponent digits; the column has always
  // shown three, the way the Windows runtime prints them.
  const qsizetype e = result.indexOf(u'e');
  if (e >= 0) {
    const QChar sign = result.at(e + 1);
    QString digits = result.mid(e + 2);
    while (digits.size() < 3) digits.prepend(u'0');
    result = result.left(e + 1) + sign + digits;
  }
  return result;
}
