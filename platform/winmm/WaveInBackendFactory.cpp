// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/WaveInBackendFactory.h"

#include <mutex>

#include "platform/winmm/pulse/PulseWaveInBackend.h"
#include "platform/winmm/sim/SimWaveInBackend.h"

namespace {

// Holds one process-wide backend under a mutex and creates the PulseAudio one when a reader finds
// none. Installing and scoping go through the same swap, so nested scopes restore correctly only
// when they end in reverse order.
std::mutex installedMutex;
std::shared_ptr<WaveInBackend> installed;

std::shared_ptr<WaveInBackend> Exchange(std::shared_ptr<WaveInBackend> backend) {
  std::lock_guard lock(installedMutex);
  std::swap(installed, backend);
  // The old backend leaves through the return value, so if this was its last owner it is destroyed
  // after the lock is released.
  return backend;
}

}  // namespace

std::shared_ptr<WaveInBackend> CreateWaveInBackend(WaveInBackendKind kind) {
  switch (kind) {
    case WaveInBackendKind::Sim:
      return std::make_shared<SimWaveInBackend>();
    case WaveInBackendKind::Pulse:
      break;
  }
  return std::make_shared<PulseWaveInBackend>();
}

void InstallWaveInBackend(std::shared_ptr<WaveInBackend> backend) { Exchange(std::move(backend)); }

std::shared_ptr<WaveInBackend> InstalledWaveInBackend() {
  std::lock_guard lock(installedMutex);
  // Created under the lock, so that two first callers share one backend.
  if (!installed) installed = CreateWaveInBackend(WaveInBackendKind::Pulse);
  return installed;
}

ScopedWaveInBackend::ScopedWaveInBackend(std::shared_ptr<WaveInBackend> backend)
    : m_previous(Exchange(std::move(backend))) {}

ScopedWaveInBackend::~ScopedWaveInBackend() { Exchange(std::move(m_previous)); }
