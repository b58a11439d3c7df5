// SPDX-License-Identifier: GPL-3.0-or-later
// The level of a wave-input device's source without recording it, for a
// level meter that runs while nothing records: the sound server measures
// the source's peak about 25 times a second and hands them over, a few
// times a second (on PulseAudio a peak-detect stream, as the desktop's
// volume controls use).
// No sound reaches the program, so a meter costs almost nothing.
//
// A project's own addition to the wave-input functions: it goes through
// the installed backend (WaveInBackendFactory.h) as they do, and opens the
// source that a record stream of the same device would record from.
//
// Threads: open and destroy on any thread but the peaks' own. `onPeak`
// runs on a thread of the layer and must not block; once the meter's
// destructor has returned, it does not run again.
#pragma once

#include <functional>
#include <memory>

#include "platform/winmm/wavein.h"

class WaveInPeakMeter {
 public:
  // The largest magnitude since the last peak handed over, 0 to 1 of full
  // scale.
  using OnPeak = std::function<void(float peak)>;
  static constexpr unsigned kPeaksPerSecond = 25;

  virtual ~WaveInPeakMeter() = default;
};

// Opens a meter of device `deviceId` (an index, or WAVE_MAPPER), named as
// WaveInStreamName says on this thread. MMSYSERR_NOERROR, or what waveInOpen
// would answer: MMSYSERR_NODRIVER without a server, MMSYSERR_BADDEVICEID
// without the device or its source.
MMRESULT OpenWaveInPeakMeter(UINT deviceId, WaveInPeakMeter::OnPeak onPeak, std::unique_ptr<WaveInPeakMeter>& meter);
