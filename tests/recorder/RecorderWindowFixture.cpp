// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/recorder/RecorderWindowFixture.h"

std::optional<QString> AnsweringDialog::Ask(QWidget*, const QString& filter, const QString& defaultExtension) {
  ++asked;
  lastFilter = filter;
  lastExtension = defaultExtension;
  std::optional<QString> answer;
  if (!answers.empty()) {
    answer.swap(answers.front());
    answers.pop_front();
  }
  return answer;
}

RecoveryQuestion::Answer AnsweringQuestion::Ask(QWidget*, const QString& text) {
  asked << text;
  if (answers.empty()) return Answer::later;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}
