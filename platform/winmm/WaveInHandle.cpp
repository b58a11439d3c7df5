// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/WaveInHandle.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace {

// The caller may watch these two fields from another thread while the
// buffer is queued (see wavein.h).
void StoreFlags(WAVEHDR& header, DWORD flags) {
  // The release store pairs with an acquire load: a thread that reads WHDR_DONE that way also sees
  // the sound and the byte count written before it.
  std::atomic_ref<DWORD>(header.dwFlags).store(flags, std::memory_order_release);
}

DWORD LoadFlags(WAVEHDR& header) { return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire); }

void StoreBytesRecorded(WAVEHDR& header, DWORD bytes) {
  std::atomic_ref<DWORD>(header.dwBytesRecorded).store(bytes, std::memory_order_release);
}

}  // namespace

WaveInHandle::WaveInHandle(HWAVEIN id, std::shared_ptr<WaveInBackend> backend, const WAVEFORMATEX& format,
                           const Callback& callback)
    : m_backend(std::move(backend)),
      m_format(format),
      m_observer(WaveInObserverScope::Current()),
      m_callbacks(id, callback.type, callback.target, callback.instance) {}

MMRESULT WaveInHandle::Open(HWAVEIN id, std::shared_ptr<WaveInBackend> backend, UINT deviceId,
                            const WAVEFORMATEX& format, const Callback& callback,
                            std::unique_ptr<WaveInHandle>& handle) {
  std::unique_ptr<WaveInHandle> opened(new WaveInHandle(id, std::move(backend), format, callback));
  std::unique_ptr<WaveInStream> stream;
  // On failure `handle` stays untouched and the new object is destroyed with m_stream still null,
  // which the destructor accepts.
  MMRESULT result = opened->m_backend->Open(deviceId, format, *opened, stream);
  if (result != MMSYSERR_NOERROR) return result;
  {
    std::lock_guard control(opened->m_control);
    opened->m_stream = std::move(stream);
  }
  if (opened->m_observer) opened->m_observer->Opened(format);
  handle = std::move(opened);
  return MMSYSERR_NOERROR;
}

void WaveInHandle::Announce() { m_callbacks.Post(WIM_OPEN, 0); }

WaveInHandle::~WaveInHandle() {
  std::unique_ptr<WaveInStream> stream;
  {
    std::lock_guard control(m_control);
    std::lock_guard lock(m_mutex);
    m_closed = true;
    stream = std::move(m_stream);
  }
  // Neither lock is held here: the stream's destructor has to outlast running sink calls, and
  // those take m_mutex. The callbacks finish afterwards, since such a call may still post.
  stream.reset();
  m_callbacks.Finish();
}

MMRESULT WaveInHandle::PrepareHeader(WAVEHDR& header) {
  std::lock_guard lock(m_mutex);
  if (m_closed) return MMSYSERR_INVALHANDLE;
  if (m_prepared.contains(&header)) {
    // Prepared here already; flags the caller has cleared since say so again.
    StoreFlags(header, LoadFlags(header) | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
  }
  // Queued on another device.
  if (LoadFlags(header) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // Headers are remembered by address, so a header prepared on another device is still unprepared
  // for this one.
  m_prepared.insert(&header);
  StoreFlags(header, LoadFlags(header) | WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::AddBuffer(WAVEHDR& header) {
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return MMSYSERR_INVALHANDLE;
    DWORD flags = LoadFlags(header);
    // Both are needed: the set shows that this device prepared the header, the flag that the
    // caller has not cleared it since.
    if (!m_prepared.contains(&header) || !(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    if (m_failed) return MMSYSERR_NODRIVER;
    StoreBytesRecorded(header, 0);
    // A returned buffer with PREPARED and DONE becomes PREPARED and INQUEUE; other bits are kept.
    StoreFlags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
    m_queue.push_back(&header);
    // The exchange also clears the flag, so only the first buffer after a shortage goes on to
    // notify the stream.
    if (!std::exchange(m_starved, false)) return MMSYSERR_NOERROR;
  }
  // m_mutex is released by now: the other methods take m_control before m_mutex, and BufferQueued
  // may deliver, which takes m_mutex.
  std::lock_guard control(m_control);
  // The device may have been closed between the two locks, which leaves m_stream null.
  if (m_stream) m_stream->BufferQueued();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::UnprepareHeader(WAVEHDR& header) {
  std::lock_guard lock(m_mutex);
  if (m_closed) return MMSYSERR_INVALHANDLE;
  if (LoadFlags(header) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // A header that was not prepared here counts as success and keeps its flags.
  if (m_prepared.erase(&header) == 0) return MMSYSERR_NOERROR;
  StoreFlags(header, LoadFlags(header) & ~WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::Start() {
  std::lock_guard control(m_control);
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return MMSYSERR_INVALHANDLE;
    if (m_failed) return MMSYSERR_NODRIVER;
    if (m_started) return MMSYSERR_NOERROR;
    // Before the stream starts, so that what it delivers at once is kept.
    m_started = true;
  }
  // m_stream cannot be null here, as it is moved out only under m_control and together with
  // setting m_closed. m_mutex must be free, because the stream may deliver from inside Start.
  MMRESULT result = m_stream->Start();
  if (result != MMSYSERR_NOERROR) {
    std::lock_guard lock(m_mutex);
    m_started = false;
  }
  return result;
}

MMRESULT WaveInHandle::Stop() {
  {
    std::lock_guard control(m_control);
    {
      std::lock_guard lock(m_mutex);
      if (m_closed) return MMSYSERR_INVALHANDLE;
      if (!m_started) return MMSYSERR_NOERROR;
    }
    // m_started is still true, so what the stream delivers while stopping is kept. If stopping
    // fails, the device stays started.
    MMRESULT result = m_stream->Stop();
    if (result != MMSYSERR_NOERROR) return result;
    std::lock_guard lock(m_mutex);
    m_started = false;
    // Only a partly filled head returns. With 300 bytes in a 1000-byte head it comes back with 300
    // recorded, and the empty buffers behind it stay queued for the next Start.
    if (!m_queue.empty() && m_headFill > 0) ReturnHeadLocked(lock);
  }
  // Waits with m_control released, since a running callback may call a function that needs it.
  m_callbacks.WaitUntilDelivered();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::Reset() {
  {
    std::lock_guard control(m_control);
    {
      std::lock_guard lock(m_mutex);
      if (m_closed) return MMSYSERR_INVALHANDLE;
    }
    // A stream that can no longer be corked has nothing left to deliver;
    // the buffers come back all the same.
    m_stream->Stop();
    m_stream->Flush();
    std::lock_guard lock(m_mutex);
    m_started = false;
    // The head returns with what it holds and the buffers behind it with 0 bytes, each with its
    // own WIM_DATA.
    ReturnAllLocked(lock);
    m_position = 0;
  }
  m_callbacks.WaitUntilDelivered();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::Close() {
  // Finish joins the callback thread, which that thread cannot do to itself.
  if (m_callbacks.OnCallbackThread()) return MMSYSERR_HANDLEBUSY;
  std::unique_ptr<WaveInStream> stream;
  {
    std::lock_guard control(m_control);
    std::lock_guard lock(m_mutex);
    if (m_closed) return MMSYSERR_INVALHANDLE;
    // A refused close changes nothing; Reset empties the queue.
    if (!m_queue.empty()) return WAVERR_STILLPLAYING;
    m_closed = true;
    stream = std::move(m_stream);
  }
  // Without m_control: a callback still running may be waiting for it.
  stream.reset();
  // The stream is gone, so no WIM_DATA can follow this message, and Finish delivers it before the
  // thread ends.
  m_callbacks.Post(WIM_CLOSE, 0);
  m_callbacks.Finish();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::GetPosition(MMTIME& time) {
  std::uint64_t position;
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return MMSYSERR_INVALHANDLE;
    position = m_position;
  }
  switch (time.wType) {
    case TIME_SAMPLES:
      // For 16-bit stereo at 44100 Hz a block is 4 bytes, so 176400 bytes give 44100 samples.
      time.u.sample = static_cast<DWORD>(position / m_format.nBlockAlign);
      break;
    case TIME_MS:
      // Multiplying first keeps fractions of a second: 88200 bytes at 176400 per second give 500
      // ms, where dividing first would give 0.
      time.u.ms = static_cast<DWORD>(position * 1000 / m_format.nAvgBytesPerSec);
      break;
    default:
      // The unit a device cannot give is answered in bytes.
      time.wType = TIME_BYTES;
      time.u.cb = static_cast<DWORD>(position);
      break;
  }
  return MMSYSERR_NOERROR;
}

std::size_t WaveInHandle::Deliver(const BYTE* data, std::size_t bytes) {
  // The callback of a buffer that fills here takes m_mutex at once; it is
  // woken once m_mutex is free again.
  WaveInCallbackThread::DeferredDelivery deferred(m_callbacks);
  std::lock_guard lock(m_mutex);
  if (m_closed || m_failed || !m_started) return 0;
  std::size_t taken = 0;
  while (taken < bytes && !m_queue.empty()) {
    WAVEHDR& head = *m_queue.front();
    // With 100 bytes of room and 250 offered, 100 complete this buffer and the loop puts the other
    // 150 into the next one.
    std::size_t count = std::min<std::size_t>(head.dwBufferLength - m_headFill, bytes - taken);
    std::memcpy(head.lpData + m_headFill, data + taken, count);
    if (m_observer) m_observer->Captured(data + taken, count);
    m_headFill += static_cast<DWORD>(count);
    m_position += count;
    taken += count;
    StoreBytesRecorded(head, m_headFill);
    // This resets m_headFill for the next buffer. A buffer of length 0 is full at once and returns
    // with 0 bytes.
    if (m_headFill == head.dwBufferLength) ReturnHeadLocked(lock);
  }
  if (taken < bytes) m_starved = true;
  return taken;
}

WaveInSink::BufferState WaveInHandle::CurrentBuffer() const {
  std::lock_guard lock(m_mutex);
  BufferState state;
  state.serial = m_returned;
  if (m_queue.empty()) m_starved = true;
  if (m_queue.empty() || m_closed || m_failed) return state;
  state.queued = true;
  state.filled = m_headFill;
  // Room is 0 only for a buffer of length 0, since Deliver returns a full head before it releases
  // m_mutex.
  state.room = m_queue.front()->dwBufferLength - m_headFill;
  return state;
}

bool WaveInHandle::ReturnCurrentBuffer() {
  std::lock_guard lock(m_mutex);
  if (m_queue.empty()) return false;
  ReturnHeadLocked(lock);
  return true;
}

void WaveInHandle::Lost(std::size_t bytes) {
  std::lock_guard lock(m_mutex);
  if (m_observer && bytes > 0) m_observer->Lost(bytes);
}

void WaveInHandle::WaitForCallbacks() { m_callbacks.WaitUntilDelivered(); }

void WaveInHandle::Fail() {
  std::lock_guard lock(m_mutex);
  // The observer hears of the failure once, however often the stream reports it.
  if (m_observer && !m_failed) m_observer->Failed();
  // Nothing clears this again, so AddBuffer and Start refuse from here on, while Reset and Close
  // still work.
  m_failed = true;
  m_started = false;
  ReturnAllLocked(lock);
}

// The unnamed lock argument makes callers show that they hold m_mutex. The queue must not be
// empty, as its front is taken unchecked.
void WaveInHandle::ReturnHeadLocked(const std::lock_guard<std::mutex>&) {
  WAVEHDR& head = *m_queue.front();
  m_queue.pop_front();
  // The count is stored before the flags, so a caller that polls for WHDR_DONE finds the final
  // count.
  StoreBytesRecorded(head, m_headFill);
  StoreFlags(head, (LoadFlags(head) & ~WHDR_INQUEUE) | WHDR_DONE);
  m_headFill = 0;
  ++m_returned;
  // Post only queues or signals, so the caller's function does not run under m_mutex.
  m_callbacks.Post(WIM_DATA, reinterpret_cast<DWORD_PTR>(&head));
}

void WaveInHandle::ReturnAllLocked(const std::lock_guard<std::mutex>& lock) {
  while (!m_queue.empty()) ReturnHeadLocked(lock);
}
