// SPDX-License-Identifier: GPL-3.0-or-later
// What a caller may learn of a wave-input device beyond its buffers: the
// bytes it wrote into them, the bytes it could not keep, and that it failed.
// The published functions have no way to say the last two; a recording that
// must tell its user what it lost attaches an observer to its device.
//
// An observer is attached to every device that waveInOpen opens on a thread
// while a WaveInObserverScope for it lives there (scopes nest: the innermost
// one counts). The device holds it until it is closed.
//
// Threads: Opened runs on the thread that opens the device. The others run
// on the device's stream thread (and on the caller's thread inside
// waveInStart, waveInStop and waveInAddBuffer) with the device's lock held:
// they must be quick and must not call the wave-input functions.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/winmm/wavein.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class WaveInObserver {
 public:
  virtual ~WaveInObserver() = default;
  // The device is open, in `format`; before any other call.
  virtual void Opened(const WAVEFORMATEX& format) { (void)format; }
  // Bytes written into the caller's buffers, in the order of the sound.
  virtual void Captured(const BYTE* data, std::size_t bytes) {
    (void)data;
    (void)bytes;
  }
  // Bytes of sound the device had to let go: an overflow of its backlog, or
  // a stretch the server never sent (which arrives as silence).
  virtual void Lost(std::uint64_t bytes) { (void)bytes; }
  // The device is gone for good: the server went away or its source did.
  virtual void Failed() {}
};

class WaveInObserverScope {
 public:
  explicit WaveInObserverScope(std::shared_ptr<WaveInObserver> observer);
  ~WaveInObserverScope();
  WaveInObserverScope(const WaveInObserverScope&) = delete;
  WaveInObserverScope& operator=(const WaveInObserverScope&) = delete;

  // The observer in force on this thread; null when there is none.
  static std::shared_ptr<WaveInObserver> Current();

 private:
  std::shared_ptr<WaveInObserver> m_observer;
  const WaveInObserverScope* m_outer;
};
