// SPDX-License-Identifier: GPL-3.0-or-later
// What the owner of a conversion holds on it from another thread: how far
// the running conversion has come, and a stop that ends it at once.
//
// Thread-safe. Stop and Progress may be called from any thread and never
// wait for a conversion: Stop makes the running graph report EC_USERABORT,
// so the conversion's own thread leaves its wait, stops the graph (which
// removes the unfinished target) and returns 0. The conversion's thread
// attaches its graph while it runs (RunConversionGraph does this); one
// conversion at a time.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"

class CConversionControl {
 public:
  // Ends the running conversion and refuses every later one: they return 0
  // before they write anything. Stays in force for the object's life.
  void Stop();
  bool StopRequested() const;

  // The running conversion's share done, 0 to 1; -1 while none runs or
  // when the source's duration is not known.
  double Progress() const { return m_progress.load(); }

  // --- for the conversion's thread ---
  // Attaches the running graph so that Stop reaches it; false when a stop
  // was asked for already, and the caller then ends the run itself.
  [[nodiscard]] bool Attach(ComPtr<IMediaEventSink> graph);
  // Detaches the graph; the progress becomes unknown again.
  void Detach();
  void SetProgress(double share) { m_progress.store(share); }

 private:
  mutable std::mutex m_lock;
  ComPtr<IMediaEventSink> m_graph;  // while a conversion runs
  bool m_stopped = false;
  std::atomic<double> m_progress = -1.0;
};
