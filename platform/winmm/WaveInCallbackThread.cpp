// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/WaveInCallbackThread.h"

#include "platform/win32/win32_sync.h"

// Queues messages under one mutex and hands them to the caller's function on a dedicated thread,
// or signals an event straight from the posting thread. The thread exists only for the function
// type with a non-zero target, and the other methods test whether it is joinable. Run takes
// messages oldest first and calls out with the mutex released; deferrals hold delivery back, and
// Finish lets the queue drain before it joins.
WaveInCallbackThread::WaveInCallbackThread(HWAVEIN device, DWORD callbackType, DWORD_PTR callback, DWORD_PTR instance)
    : m_device(device), m_callbackType(callbackType), m_callback(callback), m_instance(instance) {
  if (m_callbackType == CALLBACK_FUNCTION && m_callback != 0) m_thread = std::thread([this] { Run(); });
}

WaveInCallbackThread::~WaveInCallbackThread() { Finish(); }

void WaveInCallbackThread::Post(UINT message, DWORD_PTR param1) {
  if (m_callbackType != CALLBACK_EVENT && !m_thread.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    // An event carries no message, so nothing is queued for it: three posts during a deferral end
    // as one SetEvent.
    if (m_callbackType != CALLBACK_EVENT) m_pending.push_back({message, param1});
    if (m_deferrals > 0) {
      m_wakeDeferred = true;
      return;
    }
  }
  Wake();
}

void WaveInCallbackThread::Wake() {
  if (m_callbackType == CALLBACK_EVENT)
    static_cast<void>(SetEvent(reinterpret_cast<HANDLE>(m_callback)));  // the owner's: no one hears a failure
  else
    m_changed.notify_all();
}

WaveInCallbackThread::DeferredDelivery::DeferredDelivery(WaveInCallbackThread& thread) : m_thread(thread) {
  std::lock_guard lock(m_thread.m_mutex);
  ++m_thread.m_deferrals;
}

WaveInCallbackThread::DeferredDelivery::~DeferredDelivery() {
  {
    std::lock_guard lock(m_thread.m_mutex);
    // With two deferrals alive, the first to end leaves the count at 1 and wakes no one.
    if (--m_thread.m_deferrals > 0) return;
    // Messages held back since before the deferral began want the thread too.
    const bool wake = m_thread.m_wakeDeferred || !m_thread.m_pending.empty();
    m_thread.m_wakeDeferred = false;
    if (!wake) return;
  }
  m_thread.Wake();
}

void WaveInCallbackThread::WaitUntilDelivered() {
  if (!m_thread.joinable() || OnCallbackThread()) return;
  std::unique_lock lock(m_mutex);
  // An empty queue is not enough, because the last message is popped before its callback runs.
  m_changed.wait(lock, [this] { return m_pending.empty() && !m_delivering; });
}

bool WaveInCallbackThread::OnCallbackThread() const { return m_thread.get_id() == std::this_thread::get_id(); }

void WaveInCallbackThread::Finish() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_ending = true;
    m_changed.notify_all();
  }
  m_thread.join();
}

void WaveInCallbackThread::Run() {
  auto proc = reinterpret_cast<WAVEINPROC>(m_callback);
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return (!m_pending.empty() && m_deferrals == 0) || m_ending; });
    // The queue is empty here only when the thread is ending, so messages posted before Finish are
    // still delivered.
    if (m_pending.empty()) return;
    Message next = m_pending.front();
    m_pending.pop_front();
    m_delivering = true;
    lock.unlock();
    proc(m_device, next.message, m_instance, next.param1, 0);
    lock.lock();
    m_delivering = false;
    m_changed.notify_all();
  }
}
