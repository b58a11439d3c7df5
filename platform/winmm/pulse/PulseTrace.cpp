// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseTrace.h"

#include "platform/win32/win32_debug.h"

#include <pulse/error.h>

void TracePulseFailure(const char* call, int error) { DebugTrace("pulse", "%s failed: %s", call, pa_strerror(error)); }

void TracePulseFailure(const char* call, const pa_context* context) {
  // A context keeps just its last error, so this has to run before another call on it fails.
  TracePulseFailure(call, pa_context_errno(context));
}
