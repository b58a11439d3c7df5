// SPDX-License-Identifier: GPL-3.0-or-later
// Makes one input line the recording source of the wave-in destination
// through the destination's MUX control, or gives that choice back to the
// system.
//
// Contract: as the mixer routines (MixerRoutines.h): the recorder window's
// thread, no state kept, blocking while the mixer answers, failure as result.
#pragma once

#include "platform/winmm/mixer.h"

// True when the selector was set to the first item of class `source`. No
// item of that class (such as source 20, which no line has): false, and
// the selector is left as it was.
[[nodiscard]] bool SelectRecordingSource(HMIXER handle, int source);

// Sets the selector with no item marked, which leaves the recording source
// to the system (on PulseAudio the desktop's default input, followed as it
// changes); true when the selector took it.
[[nodiscard]] bool FollowSystemRecordingSource(HMIXER handle);
