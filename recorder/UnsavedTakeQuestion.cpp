// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/UnsavedTakeQuestion.h"

#include "recorder/QuestionBox.h"

#include <QCoreApplication>

// Shows the question with three labelled buttons and turns the chosen position into an answer, so
// the order of the labels must match the cases in Ask.
QString UnsavedTakeQuestion::Text() { return QCoreApplication::translate("UnsavedTakeQuestion", "保存当前录音?"); }

UnsavedTakeQuestion::Answer QtUnsavedTakeQuestion::Ask(QWidget* parent) {
  switch (AskQuestion(parent, Text(), QCoreApplication::translate("UnsavedTakeQuestion", "保存"),
                      QCoreApplication::translate("UnsavedTakeQuestion", "丢弃"),
                      QCoreApplication::translate("UnsavedTakeQuestion", "取消"))) {
    case QuestionAnswer::first:
      return Answer::save;
    case QuestionAnswer::second:
      return Answer::discard;
    // Shares the fall-through return: whatever is neither first nor second cancels.
    case QuestionAnswer::last:
      break;
  }
  return Answer::cancel;
}
