// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the wave-input tests: formats, buffers, a callback that
// records what the device said and can keep the buffers queued the way the
// capture engine does, a capture made of them, and an observer that records what it was told.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winmm/WaveInObserver.h"
#include "platform/winmm/wavein.h"

WAVEFORMATEX PcmFormat(WORD channels, DWORD rate, WORD bits);

// One capture buffer that owns its data block.
struct CaptureBuffer {
  explicit CaptureBuffer(DWORD size);
  std::vector<char> data;
  WAVEHDR header{};
};

// Collects the messages of one device and appends the bytes of each WIM_DATA
// buffer to Captured(). Between StartRequeueing and StopRequeueing, the
// buffer then goes straight back to the device (unprepare, prepare, add), as
// the capture engine does.
class CallbackLog {
 public:
  struct Message {
    UINT message;
    WAVEHDR* header;
    DWORD bytesRecorded;
    DWORD flags;
  };

  static void Proc(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
  DWORD_PTR Instance() { return reinterpret_cast<DWORD_PTR>(this); }

  void StartRequeueing();
  void StopRequeueing();
  std::vector<Message> Messages() const;
  std::vector<BYTE> Captured() const;
  std::size_t DataCount() const;
  // Waits until `count` WIM_DATA messages have come; false after `seconds`.
  bool WaitForData(std::size_t count, int seconds = 10) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<Message> m_messages;
  std::vector<BYTE> m_captured;
  bool m_requeue = false;
};

// What an observer was told: its events ("opened <channels>x<rate>",
// "failed") in order, the bytes captured, and the bytes lost.
class ObserverLog : public WaveInObserver {
 public:
  void Opened(const WAVEFORMATEX& format) override;
  void Captured(const BYTE* data, std::size_t bytes) override;
  void Lost(std::uint64_t bytes) override;
  void Failed() override;

  std::vector<std::string> Events() const;
  std::vector<BYTE> Captured() const;
  std::uint64_t LostBytes() const;
  // Waits until the device failed; false after `seconds`.
  bool WaitForFailure(int seconds = 10) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<std::string> m_events;
  std::vector<BYTE> m_captured;
  std::uint64_t m_lost = 0;
};

// Capture the way the recorder does: buffers of 4096 bytes, each put back
// on the device from the callback, until Reset.
class Capture {
 public:
  static constexpr DWORD kBufferSize = 4096;
  Capture(UINT device, const WAVEFORMATEX& format, int buffers = 2);
  ~Capture() { Close(); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  MMRESULT OpenResult() const { return m_result; }
  HWAVEIN Device() const { return m_device; }
  CallbackLog& Log() { return m_log; }
  std::vector<CaptureBuffer*> Buffers();
  MMRESULT Start() { return waveInStart(m_device); }
  // Stops re-queueing and takes every buffer back.
  MMRESULT Reset();
  double Seconds() const;
  DWORD Position() const;
  // Waits until at least `seconds` of audio have come back (at most 10 s
  // longer than that).
  bool WaitForSeconds(double seconds);
  MMRESULT Close();

 private:
  WAVEFORMATEX m_format;
  HWAVEIN m_device = nullptr;
  MMRESULT m_result = MMSYSERR_ERROR;
  CallbackLog m_log;
  std::vector<std::unique_ptr<CaptureBuffer>> m_buffers;
};

// Frame numbers of sim-signal data, one per whole frame.
std::vector<std::uint32_t> FrameNumbers(const std::vector<BYTE>& data, WORD blockAlign);
