// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer routines of the recorder: open and close the mixer, find an
// input line of the wave-in destination by source number, and read or set
// the volume control of that line.
//
// Contract: plain functions for the recorder window's thread. They keep no
// state between calls: every call searches the mixer again, so a change
// made by another program is seen at once. A handle that is 0, or negative
// as a signed 32-bit number, is no mixer: every routine then fails at once
// without a mixer call. Failures are results only (-1, false, nothing).
// Each call blocks while the mixer answers.
#pragma once

#include "platform/winmm/mixer.h"
#include "recorder/mixer/SourceLineClassifier.h"

#include <cstdint>
#include <optional>

// True for a handle the routines treat as no mixer.
bool IsNoMixer(HMIXER handle);

// Opens mixer device 0; 0 when none could be opened. Without a callback it
// sends no notifications; with one, `callback` hears of every change of the
// mixer (platform/winmm/mixer.h), with `instance`, until CloseMixer.
HMIXER OpenMixer(MIXERCALLBACK callback = nullptr, DWORD_PTR instance = 0);
// Closes the handle and sets it to 0, so a second call does nothing.
void CloseMixer(HMIXER& handle);

// The wave-in destination line; nothing when the mixer has none or does not
// answer.
std::optional<MIXERLINEA> FindWaveInDestination(HMIXER handle);
// The first source line of the wave-in destination whose class is `source`.
std::optional<MIXERLINEA> FindSourceLine(HMIXER handle, int source);

// The volume control of the first line of class `source`: its value and its
// bounds, -1 on failure (callers do not tell that from a true -1).
std::int32_t GetSourceVolume(HMIXER handle, int source);
std::int32_t GetSourceVolumeMaximum(HMIXER handle, int source);
std::int32_t GetSourceVolumeMinimum(HMIXER handle, int source);
// Sets that control to `value` on every channel, once its current value
// could be read; true when the mixer took the new value.
[[nodiscard]] bool SetSourceVolume(HMIXER handle, int source, std::int32_t value);
