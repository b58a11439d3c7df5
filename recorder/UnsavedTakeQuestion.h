// SPDX-License-Identifier: GPL-3.0-or-later
// UnsavedTakeQuestion: what the Recorder window asks before a new recording
// or the end of the program would leave a take that holds sound unsaved:
// "保存当前录音?", with three answers: save it (through the save dialog),
// discard it, or cancel what would have left it. A test gives the window
// its own implementation to answer it.
//
// Thread: the GUI thread; Ask() blocks in a modal loop until the user answers.
#pragma once

#include <QString>

class QWidget;

class UnsavedTakeQuestion {
 public:
  enum class Answer { save, discard, cancel };

  virtual ~UnsavedTakeQuestion() = default;
  virtual Answer Ask(QWidget* parent) = 0;

  // "保存当前录音?", in the program's language.
  static QString Text();
};

// The real question, a QMessageBox: "保存", "丢弃", "取消"; closing it or
// Escape answers "取消", so that nothing is lost by a slip.
class QtUnsavedTakeQuestion : public UnsavedTakeQuestion {
 public:
  Answer Ask(QWidget* parent) override;
};
