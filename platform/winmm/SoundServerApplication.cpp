// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/SoundServerApplication.h"

#include <errno.h>

#include <mutex>

namespace {

// Holds one process-wide name and icon under a mutex and gives readers a copy.
std::mutex applicationMutex;
SoundServerApplication application;  // under applicationMutex

}  // namespace

void SetSoundServerApplication(SoundServerApplication set) {
  std::lock_guard lock(applicationMutex);
  application = std::move(set);
}

SoundServerApplication CurrentSoundServerApplication() {
  std::lock_guard lock(applicationMutex);
  SoundServerApplication current = application;
  // The fallback goes into the copy only: the stored name stays empty, and an empty icon name is
  // returned as it is.
  if (current.name.empty()) current.name = program_invocation_short_name;
  return current;
}
