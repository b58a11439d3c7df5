#include "platform/winmm/WaveInHandle.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace {

// The caller may watch these two fields from another thread while the
// buffer is queued (see wavein.h).
void StoreFlags(WAVEHDR& header, DWORD flags) {
  std::atomic_ref<DWORD>(header.dwFlags).store(flags, std::memory_order_release);
}

DWORD LoadFlags(WAVEHDR& header) { return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire); }

void StoreBytesRecorded(WAVEHDR& header, DWORD bytes) {
  std::atomic_ref<DWORD>(header.dwBytesRecorded).store(bytes, std::memory_order_release);
}

}  // namespace

WaveInHandle::WaveInHandle(HWAVEIN id, std::shared_ptr<WaveInBackend> backend, const WAVEFORMATEX& format,
                           const Callback& callback)
    : id_(id),
      backend_(std::move(backend)),
      format_(format),
      callbacks_(id, callback.type, callback.target, callback.instance) {}

MMRESULT WaveInHandle::Open(HWAVEIN id, std::shared_ptr<WaveInBackend> backend, UINT deviceId,
                            const WAVEFORMATEX& format, const Callback& callback,
                            std::unique_ptr<WaveInHandle>& handle) {
  std::unique_ptr<WaveInHandle> opened(new WaveInHandle(id, std::move(backend), format, callback));
  std::unique_ptr<WaveInStream> stream;
  MMRESULT result = opened->backend_->Open(deviceId, format, *opened, stream);
  if (result != MMSYSERR_NOERROR) return result;
  {
    std::lock_guard control(opened->control_);
    opened->stream_ = std::move(stream);
  }
  handle = std::move(opened);
  return MMSYSERR_NOERROR;
}

void WaveInHandle::Announce() { callbacks_.Post(WIM_OPEN, 0); }

WaveInHandle::~WaveInHandle() {
  std::unique_ptr<WaveInStream> stream;
  {
    std::lock_guard control(control_);
    std::lock_guard lock(mutex_);
    closed_ = true;
    stream = std::move(stream_);
  }
  stream.reset();
  callbacks_.Finish();
}

MMRESULT WaveInHandle::PrepareHeader(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closed_) return MMSYSERR_INVALHANDLE;
  if (prepared_.contains(&header)) {
    // Prepared here already; flags the caller has cleared since say so again.
    StoreFlags(header, LoadFlags(header) | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
  }
  // Queued on another device.
  if (LoadFlags(header) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  prepared_.insert(&header);
  StoreFlags(header, LoadFlags(header) | WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::AddBuffer(WAVEHDR& header) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    DWORD flags = LoadFlags(header);
    if (!prepared_.contains(&header) || !(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    if (failed_) return MMSYSERR_NODRIVER;
    StoreBytesRecorded(header, 0);
    StoreFlags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
    queue_.push_back(&header);
    if (!std::exchange(starved_, false)) return MMSYSERR_NOERROR;
  }
  std::lock_guard control(control_);
  if (stream_) stream_->BufferQueued();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::UnprepareHeader(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closed_) return MMSYSERR_INVALHANDLE;
  if (LoadFlags(header) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  if (prepared_.erase(&header) == 0) return MMSYSERR_NOERROR;
  StoreFlags(header, LoadFlags(header) & ~WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::Start() {
  std::lock_guard control(control_);
  {
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    if (failed_) return MMSYSERR_NODRIVER;
    if (started_) return MMSYSERR_NOERROR;
    // Before the stream starts, so that what it delivers at once is kept.
    started_ = true;
  }
  MMRESULT result = stream_->Start();
  if (result != MMSYSERR_NOERROR) {
    std::lock_guard lock(mutex_);
    started_ = false;
  }
  return result;
}

MMRESULT WaveInHandle::Stop() {
  {
    std::lock_guard control(control_);
    {
      std::lock_guard lock(mutex_);
      if (closed_) return MMSYSERR_INVALHANDLE;
      if (!started_) return MMSYSERR_NOERROR;
    }
    MMRESULT result = stream_->Stop();
    if (result != MMSYSERR_NOERROR) return result;
    std::lock_guard lock(mutex_);
    started_ = false;
    if (!queue_.empty() && headFill_ > 0) ReturnHeadLocked(lock);
  }
  callbacks_.WaitUntilDelivered();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::Reset() {
  {
    std::lock_guard control(control_);
    {
      std::lock_guard lock(mutex_);
      if (closed_) return MMSYSERR_INVALHANDLE;
    }
    // A stream that can no longer be corked has nothing left to deliver;
    // the buffers come back all the same.
    stream_->Stop();
    stream_->Flush();
    std::lock_guard lock(mutex_);
    started_ = false;
    ReturnAllLocked(lock);
    position_ = 0;
  }
  callbacks_.WaitUntilDelivered();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::Close() {
  if (callbacks_.OnCallbackThread()) return MMSYSERR_HANDLEBUSY;
  std::unique_ptr<WaveInStream> stream;
  {
    std::lock_guard control(control_);
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    if (!queue_.empty()) return WAVERR_STILLPLAYING;
    closed_ = true;
    stream = std::move(stream_);
  }
  // Without control_: a callback still running may be waiting for it.
  stream.reset();
  callbacks_.Post(WIM_CLOSE, 0);
  callbacks_.Finish();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveInHandle::GetPosition(MMTIME& time) {
  std::uint64_t position;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    position = position_;
  }
  switch (time.wType) {
    case TIME_SAMPLES:
      time.u.sample = static_cast<DWORD>(position / format_.nBlockAlign);
      break;
    case TIME_MS:
      time.u.ms = static_cast<DWORD>(position * 1000 / format_.nAvgBytesPerSec);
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
  // The callback of a buffer that fills here takes mutex_ at once; it is
  // woken once mutex_ is free again.
  WaveInCallbackThread::DeferredDelivery deferred(callbacks_);
  std::lock_guard lock(mutex_);
  if (closed_ || failed_ || !started_) return 0;
  std::size_t taken = 0;
  while (taken < bytes && !queue_.empty()) {
    WAVEHDR& head = *queue_.front();
    std::size_t count = std::min<std::size_t>(head.dwBufferLength - headFill_, bytes - taken);
    std::memcpy(head.lpData + headFill_, data + taken, count);
    headFill_ += static_cast<DWORD>(count);
    position_ += count;
    taken += count;
    StoreBytesRecorded(head, headFill_);
    if (headFill_ == head.dwBufferLength) ReturnHeadLocked(lock);
  }
  if (taken < bytes) starved_ = true;
  return taken;
}

WaveInSink::BufferState WaveInHandle::CurrentBuffer() const {
  std::lock_guard lock(mutex_);
  BufferState state;
  state.serial = returned_;
  if (queue_.empty()) starved_ = true;
  if (queue_.empty() || closed_ || failed_) return state;
  state.queued = true;
  state.filled = headFill_;
  state.room = queue_.front()->dwBufferLength - headFill_;
  return state;
}

bool WaveInHandle::ReturnCurrentBuffer() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  ReturnHeadLocked(lock);
  return true;
}

void WaveInHandle::WaitForCallbacks() { callbacks_.WaitUntilDelivered(); }

void WaveInHandle::Fail() {
  std::lock_guard lock(mutex_);
  failed_ = true;
  started_ = false;
  ReturnAllLocked(lock);
}

void WaveInHandle::ReturnHeadLocked(const std::lock_guard<std::mutex>&) {
  WAVEHDR& head = *queue_.front();
  queue_.pop_front();
  StoreBytesRecorded(head, headFill_);
  StoreFlags(head, (LoadFlags(head) & ~WHDR_INQUEUE) | WHDR_DONE);
  headFill_ = 0;
  ++returned_;
  callbacks_.Post(WIM_DATA, reinterpret_cast<DWORD_PTR>(&head));
}

void WaveInHandle::ReturnAllLocked(const std::lock_guard<std::mutex>& lock) {
  while (!queue_.empty()) ReturnHeadLocked(lock);
}
