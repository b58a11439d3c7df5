// SPDX-License-Identifier: GPL-3.0-or-later
// RecoveryQuestion: the question the Recorder window asks at start-up about
// each recording that an earlier run left unsaved ("发现未保存的录音 (N 秒)，
// 是否保存?"), with three answers: save it (through the save dialog),
// discard it, or decide later (it is asked again at the next start). A test
// gives the window its own implementation to answer it.
//
// Thread: the GUI thread; Ask() blocks in a modal loop until the user answers.
#pragma once

#include <QString>

class QWidget;

class RecoveryQuestion {
 public:
  enum class Answer { save, discard, later };

  virtual ~RecoveryQuestion() = default;
  virtual Answer Ask(QWidget* parent, const QString& text) = 0;
};

// The real question, a QMessageBox: "保存", "丢弃", "稍后"; closing it or
// Escape answers "稍后", so that nothing is lost by a slip.
class QtRecoveryQuestion : public RecoveryQuestion {
 public:
  Answer Ask(QWidget* parent, const QString& text) override;
};
