// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CommandLineTexts.h"

#include "converter/BatchTexts.h"
#include "converter/TerminalText.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

// Builds the command line's batch texts from the values passed in, keeping no state; the lines
// carry no line end, which is the caller's to add. The words go through Qt's translation at each
// call, while paths go through TerminalText, being the one part that comes from outside the
// program. Counts and times are taken from the report as it stands, so the bar and the summary
// agree when given the same one.
QByteArray FinishedFileLine(int done, int total, CJobState state, const std::string& source, const std::string& target,
                            ConversionFailure failure) {
  // A job that waits again did not convert: a stop ended its conversion.
  const QString word = state == CJobState::kWaiting ? QCoreApplication::translate("CommandLineTexts", "未转换")
                                                    : JobStateText(state, -1);
  QByteArray line = "[" + QByteArray::number(done) + "/" + QByteArray::number(total) + "] " + word.toUtf8() + "  " +
                    TerminalText(QByteArray::fromStdString(source)) + " -> " +
                    TerminalText(QByteArray::fromStdString(target));
  if (failure != ConversionFailure::kNone) line += ": " + FailureText(failure).toUtf8();
  return line;
}

QByteArray ProgressBarLine(const CBatchReport& report, int width) {
  // A share of 0.45 at width 20 gives 9, so 9 "#" and 11 "-". The clamp keeps both lengths from
  // going negative when the share lies outside 0 to 1.
  const int filled = std::clamp(static_cast<int>(std::lround(report.share * width)), 0, width);
  const int done = report.converted + report.failed + report.skipped;
  // Clock is given only a time of 0 or more here; a negative one shows as dashes.
  const QString remaining = report.remaining.count() < 0 ? QStringLiteral("--:--") : Clock(report.remaining);
  // The percentage is rounded down where the bar rounds to nearest, so 100% waits for the full
  // share: at 0.996 the text says 99%, though a bar of 30 (29.88) is already full.
  return "[" + QByteArray(filled, '#') + QByteArray(width - filled, '-') + "] " +
         QByteArray::number(static_cast<int>(std::floor(report.share * 100))).rightJustified(3) + "% " +
         QByteArray::number(done) + "/" + QByteArray::number(report.total) + " " + Clock(report.elapsed).toUtf8() +
         " " + QCoreApplication::translate("CommandLineTexts", "剩余 %1").arg(remaining).toUtf8();
}

QByteArray SummaryLine(const CBatchReport& report) {
  QString text = report.stopped ? QCoreApplication::translate("CommandLineTexts", "已停止!")
                                : QCoreApplication::translate("CommandLineTexts", "所有操作已完成!");
  // Each arg fills the lowest marker still open, so the calls must keep the order of %1, %2, %3.
  text += QCoreApplication::translate("CommandLineTexts", " OK: %1, 已跳过: %2, 失败: %3")
              .arg(report.converted)
              .arg(report.skipped)
              .arg(report.failed);
  // Whatever did not end in one of the three ways: of 40 files with 18 converted, 1 skipped and 2
  // failed, 19 are left.
  const int left = report.total - report.converted - report.skipped - report.failed;
  if (report.stopped) text += QCoreApplication::translate("CommandLineTexts", ", 未转换: %1").arg(left);
  text += QCoreApplication::translate("CommandLineTexts", ", 用时 %1").arg(Clock(report.elapsed));
  return text.toUtf8();
}
