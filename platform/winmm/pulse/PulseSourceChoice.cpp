// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseSourceChoice.h"

#include <mutex>
#include <utility>

namespace {

std::mutex choiceMutex;
std::optional<PulseSourceChoice> choice;  // under choiceMutex

}  // namespace

std::optional<PulseSourceChoice> CurrentPulseSourceChoice() {
  std::lock_guard lock(choiceMutex);
  // The copy is made before the lock is released, so a concurrent SetPulseSourceChoice cannot
  // change the strings while the caller reads them.
  return choice;
}

void SetPulseSourceChoice(std::optional<PulseSourceChoice> chosen) {
  std::lock_guard lock(choiceMutex);
  choice = std::move(chosen);
}
