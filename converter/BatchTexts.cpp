#include "converter/BatchTexts.h"

#include <algorithm>

QString Clock(std::chrono::milliseconds time) {
  const long long total = std::max<long long>(time.count() / 1000, 0);
  const QString seconds = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
  if (total < 3600)
    return QStringLiteral("%1:%2").arg(total / 60).arg(seconds);
  return QStringLiteral("%1:%2:%3").arg(total / 3600).arg(total / 60 % 60, 2, 10, QLatin1Char('0')).arg(seconds);
}

namespace {

QString DoneOfTotal(const CBatchReport& report) {
  return QStringLiteral("已完成 %1/%2").arg(report.converted + report.failed + report.skipped).arg(report.total);
}

}  // namespace

QString JobStateText(CJobState state, int percent) {
  switch (state) {
    case CJobState::kWaiting:
      return QString();
    case CJobState::kConverting:
      return percent < 0 ? QStringLiteral("转换中") : QStringLiteral("转换中 %1%").arg(percent);
    case CJobState::kConverted:
      return QStringLiteral("OK");
    case CJobState::kFailed:
      return QStringLiteral("失败");
    case CJobState::kSkipped:
      return QStringLiteral("已跳过");
  }
  return QString();
}

QString BatchStatusText(const CBatchReport& report) {
  const QString remaining = report.remaining.count() < 0 ? QStringLiteral("--:--") : Clock(report.remaining);
  return QStringLiteral("正在转换: ") + DoneOfTotal(report) + QStringLiteral(", 已用 ") + Clock(report.elapsed) +
         QStringLiteral(", 剩余 ") + remaining;
}

QString BatchEndText(const CBatchReport& report) {
  QString text = report.stopped ? QStringLiteral("已停止, ") + DoneOfTotal(report) : QStringLiteral("所有操作已完成!");
  if (report.skipped > 0)
    text += QStringLiteral(" 已跳过: %1").arg(report.skipped);
  if (report.failed > 0)
    text += QStringLiteral(" 失败: %1").arg(report.failed);
  return text;
}
