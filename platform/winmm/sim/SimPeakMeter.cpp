// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/sim/SimPeakMeter.h"

#include <utility>

// Keeps a meter on its backend's list for as long as it lives, so SendPeak reaches it.
SimPeakMeter::SimPeakMeter(std::shared_ptr<SimWaveInBackend> backend, OnPeak onPeak)
    : m_backend(std::move(backend)), m_onPeak(std::move(onPeak)) {
  m_backend->Register(this);
}

SimPeakMeter::~SimPeakMeter() { m_backend->Unregister(this); }
