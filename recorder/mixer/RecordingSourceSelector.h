// SPDX-License-Identifier: GPL-3.0-or-later
// Makes one input line the recording source of the wave-in destination
// through the destination's MUX control.
//
// Contract: as the mixer routines (MixerRoutines.h): the recorder window's
// thread, no state kept, blocking while the mixer answers, failure as result.
#pragma once

#include "platform/winmm/mixer.h"

// True when the selector was set to the first item of class `source`. No
// item of that class (such as source 20, which no line has): false, and
// the selector is left as it was.
bool SelectRecordingSource(HMIXER handle, int source);
