// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/MixerBackendFactory.h"

#include "platform/winmm/pulse/PulseMixerBackend.h"

#include <mutex>
#include <utility>

namespace {

// Holds the one shared pointer to the backend in use; each access takes the mutex, and a request
// that finds it null creates the PulseAudio backend.
std::mutex g_mutex;
std::shared_ptr<MixerBackend> g_installed;

}  // namespace

void InstallMixerBackend(std::shared_ptr<MixerBackend> backend) {
  std::lock_guard lock(g_mutex);
  g_installed = std::move(backend);
}

std::shared_ptr<MixerBackend> InstalledMixerBackend() {
  std::lock_guard lock(g_mutex);
  if (!g_installed) g_installed = std::make_shared<PulseMixerBackend>();
  return g_installed;
}

ScopedMixerBackend::ScopedMixerBackend(std::shared_ptr<MixerBackend> backend) {
  std::lock_guard lock(g_mutex);
  // Saving and replacing under one lock keeps another installation from slipping in between and
  // being lost.
  m_previous = std::exchange(g_installed, std::move(backend));
}

ScopedMixerBackend::~ScopedMixerBackend() { InstallMixerBackend(std::move(m_previous)); }
