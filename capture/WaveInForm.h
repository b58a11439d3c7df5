// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform component "录音音波": opens device 0 on its own, beside any
// recording, and keeps its latest 2048 samples for the live waveform. The
// device captures only between ResumeMonitor and PauseMonitor (see
// CWaveMonitor.h).
//
// Threads: every operation is called from one thread, the window's.
// Blocking: OpenMonitor and CloseMonitor wait for the device and the
// monitor thread; GetSample and GetSampleCount never block.
#pragma once

#include "capture/CWaveMonitor.h"

#include <cstdint>
#include <functional>

class WaveInForm {
 public:
  WaveInForm() = default;
  WaveInForm(const WaveInForm&) = delete;
  WaveInForm& operator=(const WaveInForm&) = delete;

  // True when a device was opened. It does not capture until ResumeMonitor.
  [[nodiscard]] bool OpenMonitor();
  bool IsMonitorOpen() const;
  // Starts and stops the open device's capture; false when the probe is
  // closed or the device refused.
  [[nodiscard]] bool ResumeMonitor();
  [[nodiscard]] bool PauseMonitor();
  // Always true.
  [[nodiscard]] bool CloseMonitor();
  // 2048, in every state.
  std::int32_t GetSampleCount() const;
  // For 1 <= index <= 2048 sets `sample` to element index - 1 of the latest
  // block (zeros before the first fill) and returns true; otherwise false
  // and `sample` is left alone.
  bool GetSample(std::int16_t& sample, std::int32_t index) const;
  // `notice` runs on the probe's own thread whenever GetSample has a new
  // block to read. Set while the probe is closed; it must not block.
  void SetNewBlockNotice(std::function<void()> notice);

 private:
  CWaveMonitor m_monitor;
};
