// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window's tracker that tells the desktop when a long batch
// ends: a batch of more than 30 seconds that ends while the window is not
// the active one sends a desktop notification (DesktopNotice) with the
// batch's summary, "所有操作已完成! OK: 40, 失败: 2, 用时 1:12", whose action
// brings the window back. A shorter batch the user has waited for.
//
// GUI thread, like every tracker (CBatchTracker.h). Borrows the notice,
// which must outlive it.
#pragma once

#include "converter/CBatchTracker.h"

#include <QCoreApplication>

#include <chrono>

class DesktopNotice;

class CNotificationTracker final : public CBatchTracker {
  Q_DECLARE_TR_FUNCTIONS(CNotificationTracker)

 public:
  // A batch that took longer is worth a notice.
  static constexpr std::chrono::seconds kLongBatch{30};

  explicit CNotificationTracker(DesktopNotice& notice) : m_notice(notice) {}

  void BatchFinished(const CBatchReport& report) override;

 private:
  DesktopNotice& m_notice;
};
