// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/WindowTimer.h"

#include <algorithm>
#include <utility>

// Elapsed periods, direct calls and queued wake-ups all end in Tick, which runs the handler;
// SetPeriod starts or stops the clock.
WindowTimer::WindowTimer(std::function<void()> onTick, Pacing pacing, QObject* parent)
    : QObject(parent), m_onTick(std::move(onTick)) {
  // Precise: at the floor a coarse timer would be allowed to drift by 5 %.
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setSingleShot(pacing == Pacing::OnWake);
  QObject::connect(&m_timer, &QTimer::timeout, this, &WindowTimer::Tick);
}

void WindowTimer::SetPeriod(int milliseconds) {
  m_period = milliseconds;
  if (milliseconds == 0) {
    m_timer.stop();
    return;
  }
  m_timer.start(std::max(milliseconds, USER_TIMER_MINIMUM));
}

void WindowTimer::Tick() { m_onTick(); }

void WindowTimer::Wake() {
  // Only the first wake-up posts an event; later ones return until the flag is cleared.
  if (m_wakePending.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the tick, so data arriving during it posts another.
        m_wakePending = false;
        if (IsRunning()) Tick();
      },
      Qt::QueuedConnection);
}
