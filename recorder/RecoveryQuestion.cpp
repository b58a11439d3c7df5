// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecoveryQuestion.h"

#include "recorder/QuestionBox.h"

#include <QCoreApplication>

// Puts the question through AskQuestion with three buttons and maps the first to save and the
// second to discard.
RecoveryQuestion::Answer QtRecoveryQuestion::Ask(QWidget* parent, const QString& text) {
  switch (AskQuestion(parent, text, QCoreApplication::translate("RecoveryQuestion", "保存"),
                      QCoreApplication::translate("RecoveryQuestion", "丢弃"),
                      QCoreApplication::translate("RecoveryQuestion", "稍后"))) {
    case QuestionAnswer::first:
      return Answer::save;
    case QuestionAnswer::second:
      return Answer::discard;
    // Leaves the switch for the answer below, the one that keeps the recording.
    case QuestionAnswer::last:
      break;
  }
  return Answer::later;
}
