// WindowTimer: a window timer set by its period in milliseconds, as the
// Recorder window's three timers are. Period 0 stops it; any other period
// (re)starts it. Like a window timer, it ticks no more often than every
// USER_TIMER_MINIMUM (10 ms): a shorter period means "as often as the timer
// can deliver". Ticks arrive as events of the owning thread's loop, so a
// tick never interrupts a handler.
//
// Thread: the GUI thread only. Tick() runs the tick handler at once, exactly
// as an elapsed period does; tests use it to drive the window without waiting.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class WindowTimer : public QObject {
 public:
  static constexpr int USER_TIMER_MINIMUM = 0x0000000A;  // SetTimer's floor, in ms

  explicit WindowTimer(std::function<void()> onTick, QObject* parent = nullptr);

  void SetPeriod(int milliseconds);
  // The period last set (not raised to the floor); 0 while stopped.
  int Period() const { return period_; }
  bool IsRunning() const { return period_ != 0; }

  void Tick();

 private:
  std::function<void()> onTick_;
  QTimer timer_;
  int period_ = 0;
};
