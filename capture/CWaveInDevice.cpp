// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CWaveInDevice.h"

// Asks whether the device takes the wave's format; a query opens nothing, so there is no handle to
// close.
MMRESULT CWaveInDevice::QueryFormat(const CWave& wave) const {
  WAVEFORMATEX format = wave.GetWaveFormat();
  return waveInOpen(nullptr, m_deviceId, &format, 0, 0, WAVE_FORMAT_QUERY);
}
