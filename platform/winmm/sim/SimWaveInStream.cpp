#include "platform/winmm/sim/SimWaveInStream.h"

#include <algorithm>

namespace {
// How often the real-time clock wakes.
constexpr auto kRealTimeTick = std::chrono::milliseconds(5);
// How long a full-speed clock waits for a buffer before it looks again
// (BufferQueued normally wakes it first).
constexpr auto kRoomPoll = std::chrono::milliseconds(50);
}  // namespace

SimWaveInStream::SimWaveInStream(std::shared_ptr<SimWaveInBackend> backend, const WAVEFORMATEX& format,
                                 WaveInSink& sink, SimClock clock)
    : backend_(std::move(backend)), format_(format), sink_(sink), clock_(clock) {
  if (clock_ != SimClock::Virtual) thread_ = std::thread([this] { Run(); });
}

SimWaveInStream::~SimWaveInStream() {
  {
    std::unique_lock lock = LockControl();
    ending_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  backend_->Unregister(this);
}

std::unique_lock<std::mutex> SimWaveInStream::LockControl() {
  ++waiting_;
  std::unique_lock lock(mutex_);
  --waiting_;
  return lock;
}

MMRESULT SimWaveInStream::Start() {
  std::unique_lock lock = LockControl();
  if (disconnected_) return MMSYSERR_NODRIVER;
  started_ = true;
  startedAt_ = std::chrono::steady_clock::now();
  framesSinceStart_ = 0;
  wake_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveInStream::Stop() {
  std::unique_lock lock = LockControl();
  started_ = false;
  wake_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveInStream::Flush() { return MMSYSERR_NOERROR; }

void SimWaveInStream::BufferQueued() {
  std::unique_lock lock = LockControl();
  wake_.notify_all();
}

void SimWaveInStream::Advance(std::uint64_t frames) {
  std::unique_lock lock = LockControl();
  if (started_ && !disconnected_) TakeInLocked(frames, false);
  wake_.notify_all();
}

void SimWaveInStream::AdvanceMilliseconds(std::uint64_t milliseconds) {
  Advance(milliseconds * format_.nSamplesPerSec / 1000);
}

void SimWaveInStream::Disconnect() {
  std::unique_lock lock = LockControl();
  if (disconnected_) return;
  disconnected_ = true;
  started_ = false;
  sink_.Fail();
  wake_.notify_all();
}

void SimWaveInStream::GenerateLocked(std::size_t bytes) {
  const WORD blockAlign = format_.nBlockAlign;
  scratch_.resize(bytes);
  std::uint64_t at = streamBytes_;
  for (std::size_t i = 0; i < bytes; ++i, ++at) {
    std::uint64_t frame = at / blockAlign;
    unsigned byte = static_cast<unsigned>(at % blockAlign);
    scratch_[i] = static_cast<BYTE>(frame >> (8 * byte));
  }
}

std::uint64_t SimWaveInStream::SkipToFrameLocked() {
  std::uint64_t partial = streamBytes_ % format_.nBlockAlign;
  if (partial == 0) return 0;
  std::uint64_t skipped = format_.nBlockAlign - partial;
  streamBytes_ += skipped;
  return skipped;
}

void SimWaveInStream::TakeInLocked(std::uint64_t frames, bool waitForRoom) {
  const WORD blockAlign = format_.nBlockAlign;
  std::uint64_t budget = frames * blockAlign;
  while (budget > 0) {
    WaveInSink::BufferState buffer = sink_.CurrentBuffer();
    if (!buffer.queued) {
      if (waitForRoom) return;
      backend_->AddDropped(budget / blockAlign);
      streamBytes_ += budget;
      return;
    }
    if (buffer.serial != switchedSerial_) {
      switchedSerial_ = buffer.serial;
      DWORD how = backend_->TakeBufferSwitch();
      if (how == SimWaveInBackend::kEmpty) {
        sink_.ReturnCurrentBuffer();
        continue;
      }
      cutAt_ = how;
    }
    std::uint64_t count = std::min<std::uint64_t>(budget, buffer.room);
    if (cutAt_ > buffer.filled) count = std::min<std::uint64_t>(count, cutAt_ - buffer.filled);
    GenerateLocked(static_cast<std::size_t>(count));
    std::size_t taken = sink_.Deliver(scratch_.data(), scratch_.size());
    // What a buffer returned meanwhile (by a reset) left no room for is lost.
    if (taken < count) backend_->AddDropped((count - taken) / blockAlign);
    streamBytes_ += count;
    budget -= count;
    if (cutAt_ != 0 && buffer.filled + count == cutAt_) {
      cutAt_ = 0;
      sink_.ReturnCurrentBuffer();
      budget -= std::min(budget, SkipToFrameLocked());
    }
  }
}

void SimWaveInStream::Run() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    if (waiting_ > 0) {
      wake_.wait_for(lock, kRoomPoll);
      continue;
    }
    if (!started_ || disconnected_) {
      wake_.wait(lock);
      continue;
    }
    if (clock_ == SimClock::FullSpeed) {
      WaveInSink::BufferState buffer = sink_.CurrentBuffer();
      if (!buffer.queued) {
        wake_.wait_for(lock, kRoomPoll);
        continue;
      }
      TakeInLocked((buffer.room + format_.nBlockAlign - 1) / format_.nBlockAlign, true);
      continue;
    }
    wake_.wait_for(lock, kRealTimeTick);
    if (!started_ || ending_) continue;
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - startedAt_);
    std::uint64_t due = static_cast<std::uint64_t>(elapsed.count()) * format_.nSamplesPerSec / 1000000;
    if (due > framesSinceStart_) {
      TakeInLocked(due - framesSinceStart_, false);
      framesSinceStart_ = due;
    }
  }
}
