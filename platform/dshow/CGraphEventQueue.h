// SPDX-License-Identifier: GPL-3.0-or-later
// The Filter Graph Manager's event queue: what the filters report through
// IMediaEventSink::Notify, and the end of a run that WaitForCompletion waits
// for.
//
// A run ends with the first EC_ERRORABORT or EC_USERABORT, or once every
// renderer has reported EC_COMPLETE, which is then posted once for the
// graph. Notify may be called from any thread (the streaming threads);
// WaitForCompletion and GetEvent from any thread, blocking only the caller;
// Begin, Running and End from the thread that changes the graph's state.
#pragma once

#include "platform/dshow/dshow_interfaces.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class CGraphEventQueue {
 public:
  // A run starts from stopped: earlier events are dropped; it completes once
  // `renderers` renderers have reported EC_COMPLETE.
  void Begin(LONG renderers);
  // Every filter runs: a run without renderers is complete at once.
  void Running();
  // The graph stopped: a wait ends with VFW_E_WRONG_STATE, and EC_COMPLETE
  // is no longer taken.
  void End();

  // As IMediaEventSink::Notify: S_FALSE for an EC_COMPLETE outside a run.
  HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2);
  // As IMediaEvent: the end code once the run has ended, E_ABORT on a
  // time-out, VFW_E_WRONG_STATE when the graph is not running.
  HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode);
  HRESULT GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout);

 private:
  struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
  };

  void PostLocked(LONG code, LONG_PTR param1, LONG_PTR param2);

  std::mutex m_lock;
  std::condition_variable m_signal;
  std::deque<Event> m_events;
  LONG m_renderers = 0;  // renderers that must report EC_COMPLETE
  LONG m_completed = 0;  // EC_COMPLETE reports of this run
  LONG m_endCode = 0;    // EC_COMPLETE, EC_ERRORABORT, EC_USERABORT or 0
  bool m_running = false;
};
