// SPDX-License-Identifier: GPL-3.0-or-later
// A peak meter of the scripted backend (see SimWaveInBackend.h): it hands
// on the peaks a test sends, on the test's thread.
#pragma once

#include <memory>

#include "platform/winmm/sim/SimWaveInBackend.h"

class SimPeakMeter final : public WaveInPeakMeter {
 public:
  SimPeakMeter(std::shared_ptr<SimWaveInBackend> backend, OnPeak onPeak);
  ~SimPeakMeter() override;

  void Send(float peak) const { m_onPeak(peak); }

 private:
  const std::shared_ptr<SimWaveInBackend> m_backend;
  const OnPeak m_onPeak;
};
