// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CStopSignals.h"

#include <atomic>
#include <cerrno>

namespace {

// A signal handler gets no object, so it reaches the live one through two globals: g_caught keeps
// the first signal's number and g_wakeup points at the object's wakeup. The event loop then runs
// m_stop outside the handler. g_caught is never set back to 0, so Caught and RaiseCaught still
// answer after the object is gone.
std::atomic<int> g_caught{0};
std::atomic<CThreadWakeup*> g_wakeup{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<CThreadWakeup*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

}  // namespace

CStopSignals::CStopSignals()
    : m_wakeup([this] {
        if (m_stop) m_stop();
      }) {
  // Set before the handlers go in, so that the very first signal already finds something to wake.
  g_wakeup.store(&m_wakeup);
  struct sigaction action {};
  action.sa_handler = &CStopSignals::Handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &m_previousInterrupt);
  ::sigaction(SIGTERM, &action, &m_previousTerminate);
}

CStopSignals::~CStopSignals() {
  ::sigaction(SIGINT, &m_previousInterrupt, nullptr);
  ::sigaction(SIGTERM, &m_previousTerminate, nullptr);
  g_wakeup.store(nullptr);
}

void CStopSignals::Handle(int signal) {
  // Wake may change errno, which the interrupted code could be about to read.
  const int savedErrno = errno;
  int none = 0;
  // Stores only while g_caught is 0: SIGINT followed by SIGTERM leaves SIGINT.
  g_caught.compare_exchange_strong(none, signal);
  if (CThreadWakeup* wakeup = g_wakeup.load()) wakeup->Wake();  // a write to an eventfd: safe in a handler
  errno = savedErrno;
}

int CStopSignals::Caught() { return g_caught.load(); }

void CStopSignals::RaiseCaught() {
  const int signal = g_caught.load();
  if (signal == 0) return;
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}
