// SPDX-License-Identifier: GPL-3.0-or-later
// What the level meter shows while nothing records: the level of the source
// the recorder records from, through a peak meter of the wave-input layer
// (platform/winmm/WaveInPeakMeter.h) on device 0, the server's peaks about
// 25 times a second, not the waveform probe's sound. A peak reaches the
// window's thread only when the meter would read otherwise than it does
// (LevelMeter::ReadsAlike), so a silent or steady input wakes the window
// for nothing.
//
// Threads: the GUI thread; the peaks arrive on the layer's thread and are
// handed over as queued calls to the meter, which drops them once stopped.
#pragma once

#include "platform/winmm/WaveInPeakMeter.h"

#include <atomic>
#include <cstdint>
#include <memory>

class LevelMeter;

class SourceLevelWatch {
 public:
  explicit SourceLevelWatch(LevelMeter& meter) : m_meter(meter) {}
  ~SourceLevelWatch() { Stop(); }
  SourceLevelWatch(const SourceLevelWatch&) = delete;
  SourceLevelWatch& operator=(const SourceLevelWatch&) = delete;

  // Opens the peak meter anew, so that it meters the source picked now, and
  // clears the meter; true when it is open.
  bool Start();
  // No peak is shown after it.
  void Stop();
  bool IsRunning() const { return m_peaks != nullptr; }

 private:
  // Shared with the peaks in flight.
  struct Shared {
    std::atomic<bool> running{true};
    std::atomic<std::int32_t> lastHandedOver{-1};
  };

  LevelMeter& m_meter;
  std::shared_ptr<Shared> m_shared;
  std::unique_ptr<WaveInPeakMeter> m_peaks;
};
