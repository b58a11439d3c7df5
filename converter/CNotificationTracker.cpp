// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CNotificationTracker.h"

#include "converter/CommandLineTexts.h"
#include "program/DesktopNotice.h"

// Sends a finished batch's summary as a desktop notice; one of exactly 30 seconds still sends
// none.
void CNotificationTracker::BatchFinished(const CBatchReport& report) {
  if (report.elapsed <= kLongBatch) return;
  m_notice.Tell(tr("音频转换器"), QString::fromUtf8(SummaryLine(report)));
}
