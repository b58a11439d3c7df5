// SPDX-License-Identifier: GPL-3.0-or-later
// One open device of the scripted backend (see SimWaveInBackend.h): writes
// the frame-counter signal into the sink as its clock runs.
//
// Threads: the virtual clock runs on the test's thread (Advance, with the
// backend's registry lock held); the real-time and full-speed clocks on a
// thread of the stream's own. Every member may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/winmm/sim/SimWaveInBackend.h"

class SimWaveInStream final : public WaveInStream {
 public:
  SimWaveInStream(std::shared_ptr<SimWaveInBackend> backend, const WAVEFORMATEX& format, WaveInSink& sink,
                  SimClock clock);
  ~SimWaveInStream() override;

  MMRESULT Start() override;
  MMRESULT Stop() override;
  MMRESULT Flush() override;
  void BufferQueued() override;

  // Virtual clock: takes in `frames` frames now if started.
  void Advance(std::uint64_t frames);
  void AdvanceMilliseconds(std::uint64_t milliseconds);
  // The stream is lost: the sink fails and Start is refused from now on.
  void Disconnect();
  // If started, `frames` frames go by dropped.
  void Overrun(std::uint64_t frames);

  const WAVEFORMATEX& Format() const { return m_format; }
  WaveInSink& Sink() { return m_sink; }

 private:
  // What the frames that find no queued buffer do: they are dropped, as on a
  // device that overruns, or wait for the next buffer.
  enum class WithoutRoom { Drop, Wait };
  // Takes in up to `frames` frames into the sink.
  void TakeInLocked(std::uint64_t frames, WithoutRoom withoutRoom);
  // Frames that found no room: counted by the backend, and lost to the sink.
  void DropLocked(std::uint64_t bytes);
  // Fills m_scratch with the signal's next `bytes` bytes.
  void GenerateLocked(std::size_t bytes);
  // Skips what is left of a frame cut short.
  std::uint64_t SkipToFrameLocked();
  std::unique_lock<std::mutex> LockControl();
  void Run();

  const std::shared_ptr<SimWaveInBackend> m_backend;
  const WAVEFORMATEX m_format;
  WaveInSink& m_sink;
  const SimClock m_clock;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  // Callers waiting for m_mutex; the clock thread lets them in first, or a
  // full-speed clock could hold the lock indefinitely.
  std::atomic<int> m_waiting = 0;
  bool m_started = false;
  bool m_disconnected = false;
  bool m_ending = false;
  // Bytes of the signal taken in so far; frame = byte / nBlockAlign.
  std::uint64_t m_streamBytes = 0;
  // The buffer whose switch has been taken, and where it must end.
  std::uint64_t m_switchedSerial = static_cast<std::uint64_t>(-1);
  DWORD m_cutAt = 0;
  std::vector<BYTE> m_scratch;
  // Real-time clock: when it was last started, and the frames since.
  std::chrono::steady_clock::time_point m_startedAt;
  std::uint64_t m_framesSinceStart = 0;
  std::thread m_thread;
};
