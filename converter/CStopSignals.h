// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT and SIGTERM as a stop request for the command line's batch: the
// handler only notes the signal and wakes the GUI thread (CThreadWakeup),
// which then runs `stop`; the batch ends as the window's stop ends it.
//
// One object at a time, made, used and destroyed on the thread that runs
// the event loop; the handlers are in place for its life and the previous
// ones come back with its end.
#pragma once

#include "converter/CThreadWakeup.h"

#include <signal.h>

#include <functional>

class CStopSignals {
 public:
  CStopSignals();
  ~CStopSignals();
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

  // What runs on the loop's thread once a signal came; may be set again.
  void OnStop(std::function<void()> stop) { m_stop = std::move(stop); }
  // The signal that came first; 0 while none did. Any thread.
  static int Caught();
  // Ends the process by the signal that came, as its default action would,
  // so that a calling shell sees it; does nothing when none came. For the
  // very end of main, once everything is cleaned up.
  static void RaiseCaught();

 private:
  static void Handle(int signal);

  std::function<void()> m_stop;
  CThreadWakeup m_wakeup;
  struct sigaction m_previousInterrupt {};
  struct sigaction m_previousTerminate {};
};
