// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/recorder/RecorderWindowFixture.h"

// Answers the window's questions without showing anything: each call records that it was made,
// then takes its answer off the front of a queue, and an export's work runs inside the call.
std::optional<SaveAnswer> AnsweringDialog::Ask(QWidget*, const SaveRequest& request) {
  ++asked;
  lastRequest = request;
  std::optional<QString> answer;
  if (!answers.empty()) {
    answer.swap(answers.front());
    answers.pop_front();
  }
  // An empty queue and a queued nullopt both cancel, and a cancel uses up no entry of answerTypes.
  if (!answer) return std::nullopt;
  int type = request.filterIndex;
  if (!answerTypes.empty()) {
    type = answerTypes.front();
    answerTypes.pop_front();
  }
  return SaveAnswer{*answer, type};
}

void AnsweringProgress::Run(QWidget*, const QString& text, const Work& work) {
  ++runs;
  lastText = text;
  // True means go on: with cancelAt 0.5, a report of 0.4 gives true and 0.5 gives false.
  work([this](double done) { return !cancelAt || done < *cancelAt; });
}

UnsavedTakeQuestion::Answer AnsweringTakeQuestion::Ask(QWidget*) {
  ++asked;
  if (answers.empty()) return Answer::cancel;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

RecoveryQuestion::Answer AnsweringQuestion::Ask(QWidget*, const QString& text) {
  asked << text;
  if (answers.empty()) return Answer::later;
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}
