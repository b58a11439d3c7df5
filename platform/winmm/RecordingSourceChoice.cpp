// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/RecordingSourceChoice.h"

#include <mutex>
#include <utility>

namespace {

// Keeps one process-wide value behind a mutex: the setter replaces it whole and the getter returns
// a copy, so callers never hold a reference into it.
std::mutex choiceMutex;
std::optional<RecordingSourceChoice> choice;  // under choiceMutex

}  // namespace

std::optional<RecordingSourceChoice> CurrentRecordingSourceChoice() {
  std::lock_guard lock(choiceMutex);
  return choice;
}

void SetRecordingSourceChoice(std::optional<RecordingSourceChoice> chosen) {
  std::lock_guard lock(choiceMutex);
  choice = std::move(chosen);
}
