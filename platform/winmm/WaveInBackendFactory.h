// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that chooses the wave-input backend.
//
// The programs call nothing here: the first wave-input call installs the
// PulseAudio backend. Tests install the one they want before they open a
// device. A device keeps the backend that opened it until it is closed.
//
// Threads: any thread; installing while another thread opens a device gives
// that open either backend.
#pragma once

#include <memory>

#include "platform/winmm/WaveInBackend.h"

enum class WaveInBackendKind {
  Pulse,  // the sound server, through libpulse
  Sim,    // the scripted device of sim/SimWaveInBackend.h
};

std::shared_ptr<WaveInBackend> CreateWaveInBackend(WaveInBackendKind kind);

// Makes `backend` the one that waveInGetNumDevs and waveInOpen use; null
// goes back to the default (PulseAudio, created on the next call).
void InstallWaveInBackend(std::shared_ptr<WaveInBackend> backend);

// The installed backend, installing the default first when there is none.
std::shared_ptr<WaveInBackend> InstalledWaveInBackend();

// Installs a backend for one scope and puts the previous one back after it.
class ScopedWaveInBackend {
 public:
  explicit ScopedWaveInBackend(std::shared_ptr<WaveInBackend> backend);
  ~ScopedWaveInBackend();
  ScopedWaveInBackend(const ScopedWaveInBackend&) = delete;
  ScopedWaveInBackend& operator=(const ScopedWaveInBackend&) = delete;

 private:
  std::shared_ptr<WaveInBackend> m_previous;
};
