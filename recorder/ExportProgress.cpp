// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/ExportProgress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// Runs the work on a worker thread while a local event loop keeps a progress dialog responsive on
// the calling one. They communicate through three atomics: the worker stores its steps and done,
// and Cancel sets a flag that the next report returns as false. A timer polls, moves the bar and
// quits the loop once done is set, so a cancelled run also waits for the work to end.
constexpr int kSteps = 1000;
constexpr int kShowAfterMs = 1000;
constexpr int kLookEveryMs = 50;

}  // namespace

void QtExportProgress::Run(QWidget* parent, const QString& text, const Work& work) {
  std::atomic<int> steps{0};
  std::atomic<bool> cancelled{false}, done{false};
  std::thread worker([&] {
    work([&](double fraction) {
      steps.store(static_cast<int>(fraction * kSteps), std::memory_order_relaxed);
      return !cancelled.load();
    });
    done.store(true);
  });
  QProgressDialog dialog(text, QCoreApplication::translate("ExportProgress", "取消"), 0, kSteps, parent);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(kShowAfterMs);
  // With auto-reset on, reaching the last step would reset the dialog while the work may still be
  // finishing.
  dialog.setAutoReset(false);
  QEventLoop loop;
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { cancelled.store(true); });
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &dialog, [&] {
    if (done.load()) loop.quit();
    // Only while it runs: the dialog shows itself once it is slow.
    else if (!cancelled.load())
      dialog.setValue(steps.load(std::memory_order_relaxed));
  });
  look.start(kLookEveryMs);
  loop.exec();
  // The worker uses this function's locals by reference, so it must have ended before they go.
  worker.join();
}
