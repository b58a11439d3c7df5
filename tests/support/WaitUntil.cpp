// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/WaitUntil.h"

#include <thread>

namespace {
// Short enough that a test goes on as soon as the state holds, long enough
// that asking costs the machine nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(2);
}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}
