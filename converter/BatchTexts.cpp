// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/BatchTexts.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

// Turns the state of a batch into display text, keeping nothing between calls. Enumerations become
// translated words, while the two status lines are built from one report, sharing the same count
// of finished rows and, for times, this clock format.
QString Clock(std::chrono::milliseconds time) {
  // Drops the fraction of a second and raises negative times to zero: 65900 ms is 65 and shows as
  // 1:05.
  const long long total = std::max<long long>(time.count() / 1000, 0);
  const QString seconds = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
  if (total < 3600) return QStringLiteral("%1:%2").arg(total / 60).arg(seconds);
  // 3725 seconds give 1:02:05; the minutes are padded here, but not in the shorter form.
  return QStringLiteral("%1:%2:%3").arg(total / 3600).arg(total / 60 % 60, 2, 10, QLatin1Char('0')).arg(seconds);
}

namespace {

// Failed and skipped rows count as done too: 2 converted, 1 failed and 0 skipped of 32 give 3/32.
QString DoneOfTotal(const CBatchReport& report) {
  return QCoreApplication::translate("BatchTexts", "已完成 %1/%2")
      .arg(report.converted + report.failed + report.skipped)
      .arg(report.total);
}

}  // namespace

QString JobStateText(CJobState state, int percent) {
  switch (state) {
    case CJobState::kWaiting:
      return QString();
    case CJobState::kConverting:
      // A negative percent means that no progress is known. In the other text only %1 is a marker,
      // so the last percent sign stays: 37 shows as 37%.
      return percent < 0 ? QCoreApplication::translate("BatchTexts", "转换中")
                         : QCoreApplication::translate("BatchTexts", "转换中 %1%").arg(percent);
    case CJobState::kConverted:
      return QStringLiteral("OK");
    case CJobState::kFailed:
      return QCoreApplication::translate("BatchTexts", "失败");
    case CJobState::kSkipped:
      return QCoreApplication::translate("BatchTexts", "已跳过");
  }
  // The switch has no default label, so compilers can warn of a state added without a case; at run
  // time it would show as empty text.
  return QString();
}

QString FailureText(ConversionFailure failure) {
  switch (failure) {
    case ConversionFailure::kNone:
      return QString();
    case ConversionFailure::kNotMediaFile:
      return QCoreApplication::translate("BatchTexts", "不是媒体文件");
    case ConversionFailure::kNoAudioStream:
      return QCoreApplication::translate("BatchTexts", "没有音频流");
    case ConversionFailure::kSourceEndedEarly:
      return QCoreApplication::translate("BatchTexts", "源文件提前结束");
    case ConversionFailure::kOutputFolderNotWritable:
      return QCoreApplication::translate("BatchTexts", "无法写入输出目录");
    case ConversionFailure::kDiskFull:
      return QCoreApplication::translate("BatchTexts", "磁盘已满");
    case ConversionFailure::kSourceChanged:
      return QCoreApplication::translate("BatchTexts", "转换时源文件被改动");
    case ConversionFailure::kStopped:
      return QCoreApplication::translate("BatchTexts", "已停止");
    case ConversionFailure::kTargetIsSource:
      return QCoreApplication::translate("BatchTexts", "目标会覆盖源文件");
    case ConversionFailure::kNoWorker:
      return QCoreApplication::translate("BatchTexts", "无法启动转换线程");
    case ConversionFailure::kTargetExists:
      return QCoreApplication::translate("BatchTexts", "目标文件名已被占用");
    case ConversionFailure::kOther:
      return QCoreApplication::translate("BatchTexts", "转换失败");
  }
  return QString();
}

QString ScanProblemStateText() { return QCoreApplication::translate("BatchTexts", "未读取"); }

QString ScanProblemText(const CScanProblem& problem) {
  // Returns before the system's reason is appended, so this kind is shown without one.
  if (problem.kind == CScanProblem::Kind::kPathTooLong) return QCoreApplication::translate("BatchTexts", "路径过长");
  QString text = problem.kind == CScanProblem::Kind::kNotScanned
                     ? QCoreApplication::translate("BatchTexts", "无法开始扫描")
                     : QCoreApplication::translate("BatchTexts", "无法读取此文件夹");
  // Zero means there is no system reason to show. strerror answers in the locale's encoding, hence
  // fromLocal8Bit.
  if (problem.error != 0) text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(problem.error)));
  return text;
}

QString BatchStatusText(const CBatchReport& report) {
  // Tested before Clock is called, which would turn a negative time into 0:00 and so claim that
  // the batch is about to end.
  const QString remaining = report.remaining.count() < 0 ? QStringLiteral("--:--") : Clock(report.remaining);
  // The three texts go in with one arg call, which does not search the inserted text for further
  // markers.
  return QCoreApplication::translate("BatchTexts", "正在转换: %1, 已用 %2, 剩余 %3")
      .arg(DoneOfTotal(report), Clock(report.elapsed), remaining);
}

QString BatchEndText(const CBatchReport& report) {
  // Only a stopped batch shows the count here, as its rows need not all be done.
  QString text = report.stopped ? QCoreApplication::translate("BatchTexts", "已停止, %1").arg(DoneOfTotal(report))
                                : QCoreApplication::translate("BatchTexts", "所有操作已完成!");
  // Each suffix brings its own leading space, so either can follow the sentence alone or both
  // together, skipped first.
  if (report.skipped > 0) text += QCoreApplication::translate("BatchTexts", " 已跳过: %1").arg(report.skipped);
  if (report.failed > 0) text += QCoreApplication::translate("BatchTexts", " 失败: %1").arg(report.failed);
  return text;
}
