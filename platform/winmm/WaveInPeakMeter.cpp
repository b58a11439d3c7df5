// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/WaveInPeakMeter.h"

#include <utility>

#include "platform/winmm/WaveInBackendFactory.h"

// Clears the caller's meter before any check, so a refused empty callback leaves it null, then
// passes the request to the installed backend.
MMRESULT OpenWaveInPeakMeter(UINT deviceId, WaveInPeakMeter::OnPeak onPeak, std::unique_ptr<WaveInPeakMeter>& meter) {
  meter.reset();
  if (!onPeak) return MMSYSERR_INVALPARAM;
  return InstalledWaveInBackend()->OpenPeakMeter(deviceId, std::move(onPeak), meter);
}
