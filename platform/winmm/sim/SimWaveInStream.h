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

  const WAVEFORMATEX& Format() const { return format_; }
  WaveInSink& Sink() { return sink_; }

 private:
  // Takes in up to `frames` frames into the sink. `waitForRoom`: stops when
  // no buffer is queued instead of dropping.
  void TakeInLocked(std::uint64_t frames, bool waitForRoom);
  // Fills scratch_ with the signal's next `bytes` bytes.
  void GenerateLocked(std::size_t bytes);
  // Skips what is left of a frame cut short.
  std::uint64_t SkipToFrameLocked();
  std::unique_lock<std::mutex> LockControl();
  void Run();

  const std::shared_ptr<SimWaveInBackend> backend_;
  const WAVEFORMATEX format_;
  WaveInSink& sink_;
  const SimClock clock_;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Callers waiting for mutex_; the clock thread lets them in first, or a
  // full-speed clock could hold the lock indefinitely.
  std::atomic<int> waiting_ = 0;
  bool started_ = false;
  bool disconnected_ = false;
  bool ending_ = false;
  // Bytes of the signal taken in so far; frame = byte / nBlockAlign.
  std::uint64_t streamBytes_ = 0;
  // The buffer whose switch has been taken, and where it must end.
  std::uint64_t switchedSerial_ = static_cast<std::uint64_t>(-1);
  DWORD cutAt_ = 0;
  std::vector<BYTE> scratch_;
  // Real-time clock: when it was last started, and the frames since.
  std::chrono::steady_clock::time_point startedAt_;
  std::uint64_t framesSinceStart_ = 0;
  std::thread thread_;
};
