// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CGraphEventQueue.h"

#include "platform/win32/win32_sync.h"

#include <algorithm>
#include <chrono>

namespace {

// Waits on `signal` until `done` or the time-out; INFINITE waits for ever.
template <typename Predicate>
bool WaitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, LONG msTimeout, Predicate done) {
  // INFINITE is -1 as a LONG, hence the cast. Other negative values become 0 and only poll.
  if (static_cast<DWORD>(msTimeout) == INFINITE) {
    signal.wait(lock, done);
    return true;
  }
  return signal.wait_for(lock, std::chrono::milliseconds(std::max<LONG>(msTimeout, 0)), done);
}

}  // namespace

void CGraphEventQueue::Begin(LONG renderers) {
  std::lock_guard guard(m_lock);
  m_events.clear();
  m_renderers = renderers;
  m_completed = 0;
  // Cleared so that a wait in this run cannot return the end code of the previous one.
  m_endCode = 0;
  m_running = true;
}

void CGraphEventQueue::Running() {
  std::lock_guard guard(m_lock);
  // Also called when a paused run resumes; the end code check keeps EC_COMPLETE from being posted
  // twice.
  if (m_renderers == 0 && m_endCode == 0) {
    m_endCode = EC_COMPLETE;
    PostLocked(EC_COMPLETE, S_OK, 0);
  }
}

void CGraphEventQueue::End() {
  std::lock_guard guard(m_lock);
  // Queued events and the end code survive, so both can still be fetched after a stop.
  m_running = false;
  m_signal.notify_all();
}

void CGraphEventQueue::PostLocked(LONG code, LONG_PTR param1, LONG_PTR param2) {
  m_events.push_back({code, param1, param2});
  // Both kinds of waiter share m_signal, so waking just one might pick a thread whose condition
  // does not hold.
  m_signal.notify_all();
}

HRESULT CGraphEventQueue::Notify(LONG code, LONG_PTR param1, LONG_PTR param2) {
  std::lock_guard guard(m_lock);
  if (code == EC_COMPLETE) {
    if (!m_running) return S_FALSE;
    // With two renderers the first report gives 1 < 2 and posts nothing; the second posts the
    // graph's single EC_COMPLETE. After an abort, reports are accepted but not posted.
    if (++m_completed < m_renderers || m_endCode != 0) return S_OK;
    m_endCode = EC_COMPLETE;
    PostLocked(EC_COMPLETE, S_OK, 0);
    return S_OK;
  }
  if ((code == EC_ERRORABORT || code == EC_USERABORT) && m_endCode == 0) m_endCode = code;
  PostLocked(code, param1, param2);
  return S_OK;
}

HRESULT CGraphEventQueue::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
  if (!pEvCode) return E_POINTER;
  *pEvCode = 0;
  std::unique_lock guard(m_lock);
  WaitFor(m_signal, guard, msTimeout, [&] { return m_endCode != 0 || !m_running; });
  // Checked before m_running, so a run that ended and was then stopped still returns its code. The
  // event itself stays queued for GetEvent.
  if (m_endCode != 0) {
    *pEvCode = m_endCode;
    return S_OK;
  }
  return m_running ? E_ABORT : VFW_E_WRONG_STATE;
}

HRESULT CGraphEventQueue::GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) {
  if (!lEventCode || !lParam1 || !lParam2) return E_POINTER;
  std::unique_lock guard(m_lock);
  if (!WaitFor(m_signal, guard, msTimeout, [&] { return !m_events.empty(); })) {
    *lEventCode = 0;
    *lParam1 = *lParam2 = 0;
    return E_ABORT;
  }
  Event event = m_events.front();
  m_events.pop_front();
  *lEventCode = event.code;
  *lParam1 = event.param1;
  *lParam2 = event.param2;
  return S_OK;
}
