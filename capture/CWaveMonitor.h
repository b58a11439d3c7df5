// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the latest 2048 samples of wave-input device 0 (mono, 11025 Hz,
// 16 bits) for a live waveform. A monitor thread of its own hands the one
// capture buffer back to the device each time the device has filled it.
// The device captures only between ResumeMonitorDevice and
// PauseMonitorDevice: a waveform nobody looks at costs nothing, and an idle
// window does not keep the desktop's microphone-in-use indicator on.
//
// Threads: the owner calls every operation from one thread. The monitor
// thread has ended before CloseMonitorDevice returns.
// Blocking: OpenMonitorDevice waits for the device (at most about 2 s);
// CloseMonitorDevice joins the monitor thread and waits for the device.
#pragma once

#include "platform/winmm/wavein.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

class CWaveMonitor {
 public:
  static constexpr std::uint32_t kSampleCount = 2048;
  static constexpr std::uint32_t kSamplesPerSec = 11025;
  // The monitor thread's name (at most 15 characters).
  static constexpr const char* kThreadName = "wave-monitor";

  CWaveMonitor() = default;
  ~CWaveMonitor();
  CWaveMonitor(const CWaveMonitor&) = delete;
  CWaveMonitor& operator=(const CWaveMonitor&) = delete;

  // Closes any running monitor, then opens device 0 and queues the block,
  // the device stopped. Leaves the monitor closed when there is no device or
  // it cannot be opened.
  void OpenMonitorDevice();
  // Starts and stops the open device's capture; false when no device is
  // open or it refused.
  [[nodiscard]] bool ResumeMonitorDevice();
  [[nodiscard]] bool PauseMonitorDevice();
  void CloseMonitorDevice();
  bool IsOpen() const { return m_device.load() != nullptr; }
  // Sample `index` (0-based) of the block as of the latest fill; the caller
  // checks the index.
  std::int16_t GetSampleAt(std::uint32_t index) const;
  // Called on the monitor thread each time a new block is readable through
  // GetSampleAt, so a display can follow the blocks instead of polling.
  // Set while the monitor is closed; it must not block or call back in.
  void SetBlockNotice(std::function<void()> notice) { m_blockNotice = std::move(notice); }

 private:
  void RunMonitorThread(HANDLE event);
  void RequeueMonitorBuffer(HWAVEIN device);
  // Makes the block as the device left it visible to GetSampleAt.
  void PublishSamples();

  // Written by the device while the header is queued.
  std::array<std::int16_t, kSampleCount> m_samples{};
  std::atomic<HWAVEIN> m_device{nullptr};
  WAVEHDR m_header{};
  WAVEFORMATEX m_format{};
  HANDLE m_event = nullptr;
  std::thread m_thread;
  std::atomic<std::int32_t> m_stop{0};
  std::function<void()> m_blockNotice;
  // What GetSampleAt reads, copied from the block once the device has
  // handed it back, so that the block is never read while the device may be
  // writing it. Sample by sample atomic: a read during a refill may mix old
  // and new samples, but never sees a torn one, and takes no lock.
  std::array<std::atomic<std::int16_t>, kSampleCount> m_published{};
};
