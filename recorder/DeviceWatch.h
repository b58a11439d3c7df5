// SPDX-License-Identifier: GPL-3.0-or-later
// What the Recorder window learns of a wave-input device it opened, the
// recording's or the waveform probe's, beyond what the components answer
// (platform/winmm/WaveInObserver.h): the level of what it captures, the
// sound it lost, and that it failed.
//
// Threads: the device calls the observer's members on its own thread; the
// window reads the level and the loss on its own, and hears of the failure
// there, through a queued call to `context`. Detach, on the window's
// thread, before `context` goes: no failure is told after it.
#pragma once

#include "platform/winmm/WaveInObserver.h"
#include "recorder/PcmLevel.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DeviceWatch final : public WaveInObserver, public std::enable_shared_from_this<DeviceWatch> {
 public:
  // `onFailed` runs on `context`'s thread once the device failed.
  DeviceWatch(QObject* context, std::function<void()> onFailed);
  void Detach();

  void Opened(const WAVEFORMATEX& format) override;
  void Captured(const BYTE* data, std::size_t bytes) override;
  void Lost(std::uint64_t bytes) override;
  void Failed() override;

  // The largest magnitude captured since the last call (PcmLevel); nothing
  // when no sound came since.
  std::optional<std::int32_t> TakePeak();
  std::uint64_t ClippedSamples() const;
  std::uint64_t LostBytes() const;
  // Of the device's format; 0 before it opened.
  DWORD BytesPerSecond() const;
  bool HasFailed() const;

 private:
  mutable std::mutex m_mutex;
  QObject* m_context;  // null once detached
  const std::function<void()> m_onFailed;
  std::optional<PcmLevel> m_level;
  DWORD m_bytesPerSecond = 0;
  std::uint64_t m_lost = 0;
  bool m_failed = false;
};
