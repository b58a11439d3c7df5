// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/DisplayText.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

namespace DisplayText {

// Turns byte counts and recording states into the translated texts of the display, and reads a
// typed number back. Times are worked out in integers from a byte count and a byte rate, so
// rounding does not depend on floating point; the rate is a divisor and must not be zero.
// RecordingCaption builds on StartCaption and ElapsedSeconds, and RecordingStatus picks one text
// from StatusText, the disk warning and LostAudio.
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
  // Worked on the magnitude, as integer division truncates; the sign is put back at the end. 1545
  // bytes at 1000 a second give (309000 + 1000) / 2000 = 155, shown as 1.55.
  const std::int64_t hundredths = (2 * n + bytesPerSecond) / (2 * bytesPerSecond);
  QString text = QString::number(hundredths / 100);
  const std::int64_t fraction = hundredths % 100;
  if (fraction != 0) {
    // The tenths digit is written even when it is 0, so 5 hundredths read ".05"; a zero hundredths
    // digit is dropped, so 50 read ".5".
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
  // At 88200 bytes a second, 4410 bytes are just enough to round up to one tenth; a smaller loss
  // would otherwise read as 0 seconds.
  if (bytes > 0 && tenths == 0) tenths = 1;
  QString seconds = QString::number(tenths / 10);
  if (tenths % 10 != 0) seconds += QLatin1Char('.') + QString::number(tenths % 10);
  return QCoreApplication::translate("DisplayText", "丢失 %1 秒音频").arg(seconds);
}

QString StatusText(Status status) {
  switch (status) {
    case Status::Recording:
      return QCoreApplication::translate("RecorderWindow", "正在录制...");
    case Status::NotStarted:
      return QCoreApplication::translate("RecorderWindow", "无法开始录音");
    case Status::Interrupted:
      return QCoreApplication::translate("RecorderWindow", "录音已中断");
    case Status::SourceMissing:
      return QCoreApplication::translate("RecorderWindow", "所选录音源不可用");
    case Status::Paused:
      return QCoreApplication::translate("RecorderWindow", "已暂停");
  }
  // Reached only by a value that is none of the enumerators.
  return QString();
}

QString RecordingStatus(const RecordingFacts& facts) {
  if (facts.interrupted) return StatusText(Status::Interrupted);
  if (!facts.diskWarning.isEmpty()) return facts.diskWarning;
  // The rate is checked because LostAudio divides by it; without a rate the loss goes untold and
  // the plain recording text shows.
  if (facts.lostBytes > 0 && facts.bytesPerSecond > 0) return LostAudio(facts.lostBytes, facts.bytesPerSecond);
  return StatusText(Status::Recording);
}

int LeadingInteger(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  // Capped at each digit to one past INT_MAX, so a long run of digits cannot overflow. The extra
  // one lets "-2147483648" come out exactly as INT_MIN, while the clamp below brings a positive
  // value back to INT_MAX.
  long long value = 0;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
    value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), 1LL + INT_MAX);
  value = negative ? -value : value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace DisplayText
