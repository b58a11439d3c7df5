// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/DisplayText.h"

#include <QCoreApplication>

namespace DisplayText {

QString Author() { return QCoreApplication::translate("DisplayText", "Quillmoor 项目组"); }

QString StartCaption() {
  return QCoreApplication::translate("DisplayText", "Quillmoor录音机V1.0.0 【%1】").arg(kWebAddress);
}

QString RecordingCaption(std::int64_t bytes, std::int64_t bytesPerSecond) {
  return StartCaption() +
         QCoreApplication::translate("DisplayText", " 已经录制时间(秒):%1").arg(ElapsedSeconds(bytes, bytesPerSecond));
}

QString ElapsedSeconds(std::int64_t bytes, std::int64_t bytesPerSecond) {
  // Hundredths of a second, rounded half away from zero: 2|n| + d over 2d.
  const std::int64_t n = (bytes < 0 ? -bytes : bytes) * 100;
  const std::int64_t hundredths = (2 * n + bytesPerSecond) / (2 * bytesPerSecond);
  QString text = QString::number(hundredths / 100);
  const std::int64_t fraction = hundredths % 100;
  if (fraction != 0) {
    text += QLatin1Char('.') + QString::number(fraction / 10);
    if (fraction % 10 != 0) text += QString::number(fraction % 10);
  }
  // A negative time that rounds to zero shows as "0", not "-0".
  if (bytes < 0 && hundredths != 0) text.prepend(QLatin1Char('-'));
  return text;
}

QString Position(std::int64_t bytes) {
  return QCoreApplication::translate("DisplayText", "位置:") + QStringLiteral("\r\n") +
         QCoreApplication::translate("DisplayText", "%1/字节").arg(bytes);
}

QString LostAudio(std::uint64_t bytes, std::int64_t bytesPerSecond) {
  // Tenths of a second, rounded half away from zero: 2n + d over 2d.
  const auto perSecond = static_cast<std::uint64_t>(bytesPerSecond);
  std::uint64_t tenths = (2 * bytes * 10 + perSecond) / (2 * perSecond);
  if (bytes > 0 && tenths == 0) tenths = 1;
  QString seconds = QString::number(tenths / 10);
  if (tenths % 10 != 0) seconds += QLatin1Char('.') + QString::number(tenths % 10);
  return QCoreApplication::translate("DisplayText", "丢失 %1 秒音频").arg(seconds);
}

}  // namespace DisplayText
