// SPDX-License-Identifier: GPL-3.0-or-later
// ExportProgress: what the Recorder window shows while a take is encoded
// into a compressed save type: the work runs on a thread of its own, the
// user sees how far it is and may cancel it. A test gives the window its own
// implementation, which runs the work at once and may cancel it.
//
// Thread: Run on the GUI thread; it blocks in a modal loop until the work
// has ended. The work reports on its own thread.
#pragma once

#include <QString>

#include <functional>

class QWidget;

class ExportProgress {
 public:
  // How far the work is, 0 to 1; false when the user cancelled, and the
  // work then ends as soon as it can.
  using Report = std::function<bool(double done)>;
  using Work = std::function<void(const Report& report)>;

  virtual ~ExportProgress() = default;
  // Runs `work` and returns once it has ended, however it ended.
  virtual void Run(QWidget* parent, const QString& text, const Work& work) = 0;
};

// The real one: a QProgressDialog with Cancel ("取消"), shown once the work
// takes longer than a second, so that a short take saves without it.
class QtExportProgress : public ExportProgress {
 public:
  void Run(QWidget* parent, const QString& text, const Work& work) override;
};
