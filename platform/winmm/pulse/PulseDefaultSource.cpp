// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseDefaultSource.h"

#include <algorithm>

#include "platform/win32/win32_debug.h"

namespace {

// Polls the server until it names the wanted source as its default, asking anew in each round and
// pausing with the connection's lock released in between.
constexpr std::chrono::milliseconds kAskAgain{10};

void OnServerInfo(pa_context*, const pa_server_info* info, void* name) {
  auto* reported = static_cast<std::string*>(name);
  reported->assign(info != nullptr && info->default_source_name != nullptr ? info->default_source_name : "");
}

}  // namespace

bool WaitForDefaultSourceLocked(PulseConnection& connection, PulseConnection::Lock& lock, const std::string& name,
                                PulseConnection::Clock::time_point deadline) {
  for (;;) {
    std::string reported;
    pa_operation* operation = pa_context_get_server_info(connection.ContextLocked(lock), &OnServerInfo, &reported);
    if (!connection.RunLocked(lock, "pa_context_get_server_info", operation, deadline)) return false;
    if (reported == name) return true;
    const auto next = std::min(PulseConnection::Clock::now() + kAskAgain, deadline);
    // A pause that would reach the deadline is not begun: with 10 ms or less left, the mismatch
    // just read is the final answer.
    if (next >= deadline) {
      DebugTrace("pulse", "the server still names %s, not %s, as its default source", reported.c_str(), name.c_str());
      return false;
    }
    // The condition never holds, so this only pauses until `next`, or less if the connection
    // fails.
    connection.WaitLocked(
        lock, [] { return false; }, next);
  }
}
