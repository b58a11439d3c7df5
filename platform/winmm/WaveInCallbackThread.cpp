#include "platform/winmm/WaveInCallbackThread.h"

#include "platform/win32/win32_sync.h"

WaveInCallbackThread::WaveInCallbackThread(HWAVEIN device, DWORD callbackType, DWORD_PTR callback, DWORD_PTR instance)
    : device_(device), callbackType_(callbackType), callback_(callback), instance_(instance) {
  if (callbackType_ == CALLBACK_FUNCTION && callback_ != 0) thread_ = std::thread([this] { Run(); });
}

WaveInCallbackThread::~WaveInCallbackThread() { Finish(); }

void WaveInCallbackThread::Post(UINT message, DWORD_PTR param1) {
  if (callbackType_ != CALLBACK_EVENT && !thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    if (callbackType_ != CALLBACK_EVENT) pending_.push_back({message, param1});
    if (deferrals_ > 0) {
      wakeDeferred_ = true;
      return;
    }
  }
  Wake();
}

void WaveInCallbackThread::Wake() {
  if (callbackType_ == CALLBACK_EVENT)
    SetEvent(reinterpret_cast<HANDLE>(callback_));
  else
    changed_.notify_all();
}

WaveInCallbackThread::DeferredDelivery::DeferredDelivery(WaveInCallbackThread& thread) : thread_(thread) {
  std::lock_guard lock(thread_.mutex_);
  ++thread_.deferrals_;
}

WaveInCallbackThread::DeferredDelivery::~DeferredDelivery() {
  {
    std::lock_guard lock(thread_.mutex_);
    if (--thread_.deferrals_ > 0) return;
    // Messages held back since before the deferral began want the thread too.
    const bool wake = thread_.wakeDeferred_ || !thread_.pending_.empty();
    thread_.wakeDeferred_ = false;
    if (!wake) return;
  }
  thread_.Wake();
}

void WaveInCallbackThread::WaitUntilDelivered() {
  if (!thread_.joinable() || OnCallbackThread()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_.empty() && !delivering_; });
}

bool WaveInCallbackThread::OnCallbackThread() const { return thread_.get_id() == std::this_thread::get_id(); }

void WaveInCallbackThread::Finish() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void WaveInCallbackThread::Run() {
  auto proc = reinterpret_cast<WAVEINPROC>(callback_);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return (!pending_.empty() && deferrals_ == 0) || ending_; });
    if (pending_.empty()) return;
    Message next = pending_.front();
    pending_.pop_front();
    delivering_ = true;
    lock.unlock();
    proc(device_, next.message, instance_, next.param1, 0);
    lock.lock();
    delivering_ = false;
    changed_.notify_all();
  }
}
