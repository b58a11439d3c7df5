// SPDX-License-Identifier: GPL-3.0-or-later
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
    : m_backend(std::move(backend)), m_format(format), m_sink(sink), m_clock(clock) {
  // Started in the body, when the members are already initialized, because Run uses them at once.
  // A virtual clock has no thread; the test's calls do the work.
  if (m_clock != SimClock::Virtual) m_thread = std::thread([this] { Run(); });
}

SimWaveInStream::~SimWaveInStream() {
  {
    std::unique_lock lock = LockControl();
    // Set under the lock, so Run can't miss the wake-up between testing m_ending and starting to
    // wait.
    m_ending = true;
    m_wake.notify_all();
  }
  // The lock is released by now; Run needs it to leave its wait, and Unregister must not be called
  // with it held, as the registry lock comes first.
  if (m_thread.joinable()) m_thread.join();
  m_backend->Unregister(this);
}

// Announces the caller in m_waiting before blocking. A full-speed Run takes the mutex again almost
// at once and could starve other threads; seeing the count, it waits and lets them in.
std::unique_lock<std::mutex> SimWaveInStream::LockControl() {
  ++m_waiting;
  std::unique_lock lock(m_mutex);
  --m_waiting;
  return lock;
}

MMRESULT SimWaveInStream::Start() {
  std::unique_lock lock = LockControl();
  if (m_disconnected) return MMSYSERR_NODRIVER;
  m_started = true;
  m_startedAt = std::chrono::steady_clock::now();
  // Only the clock's count restarts. m_streamBytes runs on, so frame numbers continue across Stop
  // and Start.
  m_framesSinceStart = 0;
  m_wake.notify_all();
  return MMSYSERR_NOERROR;
}

// Delivery happens under this lock, so once Stop returns no more data arrives until the next
// Start.
MMRESULT SimWaveInStream::Stop() {
  std::unique_lock lock = LockControl();
  m_started = false;
  m_wake.notify_all();
  return MMSYSERR_NOERROR;
}

// Generated bytes are delivered or dropped at once, so nothing waits here to be flushed.
MMRESULT SimWaveInStream::Flush() { return MMSYSERR_NOERROR; }

void SimWaveInStream::BufferQueued() {
  // Locking before the notify ensures that Run either sees the new buffer or is already waiting.
  std::unique_lock lock = LockControl();
  m_wake.notify_all();
}

void SimWaveInStream::Advance(std::uint64_t frames) {
  std::unique_lock lock = LockControl();
  if (m_started && !m_disconnected) TakeInLocked(frames, WithoutRoom::Drop);
  m_wake.notify_all();
}

void SimWaveInStream::AdvanceMilliseconds(std::uint64_t milliseconds) {
  // Rounds down: 10 ms at 44100 Hz are 441 frames, 1 ms is 44, and the remainder isn't carried
  // over.
  Advance(milliseconds * m_format.nSamplesPerSec / 1000);
}

void SimWaveInStream::Disconnect() {
  std::unique_lock lock = LockControl();
  // Keeps the sink from being told of the failure twice.
  if (m_disconnected) return;
  m_disconnected = true;
  m_started = false;
  m_sink.Fail();
  m_wake.notify_all();
}

void SimWaveInStream::Overrun(std::uint64_t frames) {
  std::unique_lock lock = LockControl();
  if (!m_started || m_disconnected) return;
  DropLocked(frames * m_format.nBlockAlign);
  // Moves the signal past the lost frames: after frame 99, an overrun of 50 makes 150 the next
  // one.
  m_streamBytes += frames * m_format.nBlockAlign;
}

void SimWaveInStream::GenerateLocked(std::size_t bytes) {
  const WORD blockAlign = m_format.nBlockAlign;
  m_scratch.resize(bytes);
  std::uint64_t at = m_streamBytes;
  for (std::size_t i = 0; i < bytes; ++i, ++at) {
    // Works from the byte position, so a block may begin inside a frame: with a blockAlign of 2,
    // position 515 is byte 1 of frame 257, which is 1.
    std::uint64_t frame = at / blockAlign;
    unsigned byte = static_cast<unsigned>(at % blockAlign);
    m_scratch[i] = static_cast<BYTE>(frame >> (8 * byte));
  }
}

// With a blockAlign of 4, position 10 skips 2 bytes to 12; a position on a frame boundary stays.
std::uint64_t SimWaveInStream::SkipToFrameLocked() {
  std::uint64_t partial = m_streamBytes % m_format.nBlockAlign;
  if (partial == 0) return 0;
  std::uint64_t skipped = m_format.nBlockAlign - partial;
  m_streamBytes += skipped;
  return skipped;
}

void SimWaveInStream::TakeInLocked(std::uint64_t frames, WithoutRoom withoutRoom) {
  const WORD blockAlign = m_format.nBlockAlign;
  std::uint64_t budget = frames * blockAlign;
  while (budget > 0) {
    // Asked anew on each pass, since a delivery may have filled the buffer and brought up the
    // next.
    WaveInSink::BufferState buffer = m_sink.CurrentBuffer();
    if (!buffer.queued) {
      if (withoutRoom == WithoutRoom::Wait) return;
      DropLocked(budget);
      m_streamBytes += budget;
      return;
    }
    // A switch is taken once per buffer, however many passes fill it.
    if (buffer.serial != m_switchedSerial) {
      m_switchedSerial = buffer.serial;
      DWORD how = m_backend->TakeBufferSwitch();
      if (how == SimWaveInBackend::kEmpty) {
        m_sink.ReturnCurrentBuffer();
        // An empty return costs no budget: the same frames go on to the next buffer.
        continue;
      }
      m_cutAt = how;
    }
    std::uint64_t count = std::min<std::uint64_t>(budget, buffer.room);
    // With a cut at 101, an empty buffer gets 101 bytes even if it has room for 400. A cut of 0
    // leaves the count alone.
    if (m_cutAt > buffer.filled) count = std::min<std::uint64_t>(count, m_cutAt - buffer.filled);
    GenerateLocked(static_cast<std::size_t>(count));
    std::size_t taken = m_sink.Deliver(m_scratch.data(), m_scratch.size());
    // What a buffer returned meanwhile (by a reset) left no room for is lost.
    if (taken < count) DropLocked(count - taken);
    // Advances by the whole count even if less was taken, so lost bytes show as a gap in the
    // numbering.
    m_streamBytes += count;
    budget -= count;
    if (m_cutAt != 0 && buffer.filled + count == m_cutAt) {
      m_cutAt = 0;
      m_sink.ReturnCurrentBuffer();
      // The skipped rest of the frame uses up budget as well; the min keeps the unsigned value
      // from wrapping below 0.
      budget -= std::min(budget, SkipToFrameLocked());
    }
  }
}

void SimWaveInStream::DropLocked(std::uint64_t bytes) {
  m_backend->AddDropped(bytes / m_format.nBlockAlign);
  m_sink.Lost(static_cast<std::size_t>(bytes));
}

void SimWaveInStream::Run() {
  // Locks directly, not through LockControl: counted in m_waiting, this thread would be giving way
  // to itself.
  std::unique_lock lock(m_mutex);
  while (!m_ending) {
    if (m_waiting > 0) {
      // Waiting releases the mutex, which lets the announced thread in.
      m_wake.wait_for(lock, kRoomPoll);
      continue;
    }
    if (!m_started || m_disconnected) {
      m_wake.wait(lock);
      continue;
    }
    if (m_clock == SimClock::FullSpeed) {
      WaveInSink::BufferState buffer = m_sink.CurrentBuffer();
      if (!buffer.queued) {
        m_wake.wait_for(lock, kRoomPoll);
        continue;
      }
      // Rounded up to whole frames: room for 10 bytes at 4 per frame asks for 3 frames. The 2
      // bytes left over go into the next buffer, or with none queued are generated again later,
      // not dropped.
      TakeInLocked((buffer.room + m_format.nBlockAlign - 1) / m_format.nBlockAlign, WithoutRoom::Wait);
      continue;
    }
    m_wake.wait_for(lock, kRealTimeTick);
    // The lock was free during the wait, so Stop or the destructor may have run.
    if (!m_started || m_ending) continue;
    auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_startedAt);
    // Computed from the whole time since Start, so rounding doesn't add up: at 44100 Hz, 5 ms give
    // 220 frames and 10 ms give 441, not 440.
    std::uint64_t due = static_cast<std::uint64_t>(elapsed.count()) * m_format.nSamplesPerSec / 1000000;
    if (due > m_framesSinceStart) {
      TakeInLocked(due - m_framesSinceStart, WithoutRoom::Drop);
      m_framesSinceStart = due;
    }
  }
}
