// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that chooses the mixer backend.
//
// The programs call nothing here: the first mixer call installs the
// PulseAudio backend. Tests install the one they want before they open the
// mixer. An open handle keeps the backend that opened it until it is closed.
//
// Threads: any thread; installing while another thread opens the mixer gives
// that open either backend.
#pragma once

#include "platform/winmm/MixerBackend.h"

#include <memory>

// Makes `backend` the one the mixer functions use; null goes back to the
// default (PulseAudio, created on the next call).
void InstallMixerBackend(std::shared_ptr<MixerBackend> backend);

// The installed backend, installing the default first when there is none.
std::shared_ptr<MixerBackend> InstalledMixerBackend();

// Installs a backend for one scope and puts the previous one back after it.
class ScopedMixerBackend {
 public:
  explicit ScopedMixerBackend(std::shared_ptr<MixerBackend> backend);
  ~ScopedMixerBackend();
  ScopedMixerBackend(const ScopedMixerBackend&) = delete;
  ScopedMixerBackend& operator=(const ScopedMixerBackend&) = delete;

 private:
  std::shared_ptr<MixerBackend> m_previous;
};
