// SPDX-License-Identifier: GPL-3.0-or-later
// The "pulse" area of the debug trace (platform/win32/win32_debug.h): each
// libpulse call that fails is logged by name with libpulse's own reason,
// "pa_context_connect failed: Connection refused", where the layer's result
// alone would only say that something failed.
//
// Threads: any thread; with the context's lock held when `context` is given.
#pragma once

#include <pulse/context.h>

// `call` failed with `error`, a PA_ERR_* code.
void TracePulseFailure(const char* call, int error);
// `call` failed; the reason is the last error of `context`.
void TracePulseFailure(const char* call, const pa_context* context);
