// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the Recorder window tests: a control found by its form name,
// the user's click or pick on it, and the WAV file a save wrote.
#pragma once

#include "recorder/SaveFileDialog.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <deque>
#include <optional>

#include <gtest/gtest.h>

// The control of `window` named `name`; a test failure when there is none.
template <typename T>
T* Find(QWidget& window, const char* name) {
  T* widget = window.findChild<T*>(QString::fromUtf8(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

void Click(QWidget& window, const char* name);
// What a pick in the open list does: the item becomes current, then the box
// reports the user's pick.
void Pick(QWidget& window, const char* name, int index);

// The data of the canonical 44-byte-header WAV file `path`, after checking
// its header against the given PCM format.
QByteArray WavData(const QString& path, int channels, int rate, int bits);

// Answers the save dialog from a queue, the filter shown kept; no answer
// left cancels it. The queue is its own, or one the test holds on to.
class QueuedSaveDialog : public SaveFileDialog {
 public:
  QueuedSaveDialog() : m_answers(answers) {}
  explicit QueuedSaveDialog(std::deque<QString>& queue) : m_answers(queue) {}
  std::optional<SaveAnswer> Ask(QWidget*, const SaveRequest& request) override;

  std::deque<QString> answers;

 private:
  std::deque<QString>& m_answers;
};
