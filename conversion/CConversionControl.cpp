// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/CConversionControl.h"

void CConversionControl::Stop() {
  std::lock_guard guard(m_lock);
  m_stopped = true;
  // Notify never blocks on streaming, so the lock is held for a moment only;
  // holding it keeps the graph's last reference on its own thread.
  if (m_graph) m_graph->Notify(EC_USERABORT, 0, 0);
}

bool CConversionControl::StopRequested() const {
  std::lock_guard guard(m_lock);
  return m_stopped;
}

bool CConversionControl::Attach(ComPtr<IMediaEventSink> graph) {
  std::lock_guard guard(m_lock);
  if (m_stopped) return false;
  m_graph = std::move(graph);
  return true;
}

void CConversionControl::Detach() {
  ComPtr<IMediaEventSink> released;  // released once the lock is let go
  {
    std::lock_guard guard(m_lock);
    released = std::move(m_graph);
  }
  m_progress.store(-1.0);
}
