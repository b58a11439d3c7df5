// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/MixerCallbackThread.h"

#include <algorithm>

// Queues change reports and hands them one by one to the callback from a dedicated thread. Reports
// may come before SetHandle, but the thread waits until it has both a handle and a report. The
// thread is the last member, so the state Run uses exists before it starts.
MixerCallbackThread::MixerCallbackThread(MIXERCALLBACK callback, DWORD_PTR instance)
    : m_callback(callback), m_instance(instance), m_thread([this] { Run(); }) {}

MixerCallbackThread::~MixerCallbackThread() { Finish(); }

void MixerCallbackThread::SetHandle(HMIXER handle) {
  std::lock_guard lock(m_mutex);
  m_handle = handle;
  // What was reported while the handle was being made waited for it.
  m_wake.notify_all();
}

void MixerCallbackThread::Changed(UINT message, DWORD id) {
  std::lock_guard lock(m_mutex);
  if (m_ending) return;
  const std::pair<UINT, DWORD> change{message, id};
  if (std::find(m_pending.begin(), m_pending.end(), change) != m_pending.end()) return;
  m_pending.push_back(change);
  m_wake.notify_all();
}

bool MixerCallbackThread::OnCallbackThread() const { return m_thread.get_id() == std::this_thread::get_id(); }

void MixerCallbackThread::Finish() {
  // Lets the destructor call this again after an explicit Finish.
  if (!m_thread.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_ending = true;
    m_pending.clear();
    m_wake.notify_all();
  }
  m_thread.join();
}

void MixerCallbackThread::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_ending || (m_handle != nullptr && !m_pending.empty()); });
    if (m_ending) return;
    const auto [message, id] = m_pending.front();
    // Removed before the call, so the same change reported during the callback is queued anew.
    m_pending.pop_front();
    const HMIXER handle = m_handle;
    lock.unlock();
    m_callback(handle, message, m_instance, id, 0);
    lock.lock();
  }
}
