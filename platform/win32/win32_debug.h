// SPDX-License-Identifier: GPL-3.0-or-later
// The debug trace: OutputDebugStringA and the layer's area-tagged messages.
//
// Silent unless AUDIOTOOLS_DEBUG is set in the environment: "1" (or "all")
// turns every area on, a comma-separated list such as "pulse,ffmpeg,com"
// only those. Messages go to stderr, one line each. The setting is read once,
// the first time a message is asked for. Every function may be called from
// any thread and never blocks beyond the write to stderr.
#pragma once

#include "platform/win32/win32_types.h"

// Writes `text` as it stands when any area is on.
void OutputDebugStringA(LPCSTR text);

// Whether messages of `area` ("pulse", "ffmpeg", "com", "dshow", ...) are
// written, so that a caller can skip building an expensive one.
bool DebugTraceEnabled(const char* area);

// Formats a message as printf does and writes "audiotools[area]: message"
// when `area` is on.
void DebugTrace(const char* area, const char* format, ...) __attribute__((format(printf, 2, 3)));
