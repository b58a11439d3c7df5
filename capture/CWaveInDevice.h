// SPDX-License-Identifier: GPL-3.0-or-later
// Names the wave-input device a recording uses and asks it about formats.
// Any thread; QueryFormat blocks while the device is asked (at most about
// 2 s, see platform/winmm/wavein.h).
#pragma once

#include "platform/winmm/wavein.h"
#include "wave/CWave.h"

class CWaveInDevice {
 public:
  // Whether the device accepts the wave's format (WAVE_FORMAT_QUERY):
  // MMSYSERR_NOERROR when it does.
  MMRESULT QueryFormat(const CWave& wave) const;
  UINT GetDeviceId() const { return m_deviceId; }

 private:
  UINT m_deviceId = WAVE_MAPPER;
};
