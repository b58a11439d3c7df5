// SPDX-License-Identifier: GPL-3.0-or-later
// WindowTimer: a window timer set by its period in milliseconds, as the
// Recorder window's three timers are. Period 0 stops it; any other period
// (re)starts it. Like a window timer, it ticks no more often than every
// USER_TIMER_MINIMUM (10 ms): a shorter period means "as often as the timer
// can deliver". Ticks arrive as events of the owning thread's loop, so a
// tick never interrupts a handler.
//
// A timer paced on wake-ups ticks once when its first period has elapsed and
// then once per Wake(), never on a clock: for a tick whose work only changes
// when new data arrive, a tick in between would redo the last one, and each
// costs the thread a wake-up.
//
// Thread: the GUI thread, except for Wake(). Tick() runs the tick handler at
// once, exactly as an elapsed period does; tests use it to drive the window
// without waiting.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>

class WindowTimer : public QObject {
 public:
  static constexpr int USER_TIMER_MINIMUM = 0x0000000A;  // SetTimer's floor, in ms

  enum class Pacing { EveryPeriod, OnWake };

  explicit WindowTimer(std::function<void()> onTick, Pacing pacing = Pacing::EveryPeriod, QObject* parent = nullptr);

  void SetPeriod(int milliseconds);
  // The period last set (not raised to the floor); 0 while stopped.
  int Period() const { return m_period; }
  bool IsRunning() const { return m_period != 0; }

  void Tick();
  // Any thread, while the timer exists: one tick soon on the owning thread,
  // if the timer is still running then. Wake-ups that come before that tick
  // has started share it.
  void Wake();

 private:
  std::function<void()> m_onTick;
  QTimer m_timer;
  int m_period = 0;
  std::atomic<bool> m_wakePending{false};
};
