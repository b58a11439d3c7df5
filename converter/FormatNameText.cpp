// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/FormatNameText.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Translates a format's name piece by piece: it is split at the separator, each part goes through
// PartText, and the parts are joined again in the same order. A part that no rule matches comes
// back unchanged, so "44100 Hz" passes through as it is.
const QString kSeparator = QStringLiteral(", ");
const QString kChannelsSuffix = QStringLiteral(" 声道");
const QString kLevelPrefix = QStringLiteral("level ");

QString PartText(const QString& part) {
  if (part == QStringLiteral("单声道")) return QCoreApplication::translate("FormatNameText", "单声道");
  if (part == QStringLiteral("立体声")) return QCoreApplication::translate("FormatNameText", "立体声");
  bool number = false;
  if (part.endsWith(kChannelsSuffix)) {
    // Only a whole number before the suffix counts: "6 声道" gives 6, while other text there leaves
    // `number` false and the part goes on to the next test.
    const int channels = part.chopped(kChannelsSuffix.size()).toInt(&number);
    if (number) return QCoreApplication::translate("FormatNameText", "%1 声道").arg(channels);
  }
  if (part.startsWith(kLevelPrefix)) {
    const int level = part.mid(kLevelPrefix.size()).toInt(&number);
    if (number) return QCoreApplication::translate("FormatNameText", "压缩级别 %1").arg(level);
  }
  return part;
}

}  // namespace

QString FormatNameText(const QString& name) {
  QStringList parts = name.split(kSeparator);
  for (QString& part : parts) part = PartText(part);
  return parts.join(kSeparator);
}
