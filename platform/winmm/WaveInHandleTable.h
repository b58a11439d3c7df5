// SPDX-License-Identifier: GPL-3.0-or-later
// The open wave-input devices by handle. A handle is a number that is never
// reused and never dereferenced, so a null, stale or foreign handle is simply
// not found.
//
// Threads: any thread. A device found stays alive for as long as the caller
// holds it, even when another thread closes it meanwhile.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/winmm/WaveInHandle.h"

class WaveInHandleTable {
 public:
  static WaveInHandleTable& Instance();

  HWAVEIN NewHandle();
  std::shared_ptr<WaveInHandle> Insert(HWAVEIN handle, std::unique_ptr<WaveInHandle> device);
  std::shared_ptr<WaveInHandle> Find(HWAVEIN handle) const;
  void Erase(HWAVEIN handle);

 private:
  mutable std::mutex m_mutex;
  std::uintptr_t m_next = 0;
  std::unordered_map<HWAVEIN, std::shared_ptr<WaveInHandle>> m_devices;
};
