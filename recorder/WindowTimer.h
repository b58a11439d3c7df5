// WindowTimer: a window timer set by its period in milliseconds, as the
// Recorder window's three timers are. Period 0 stops it; any other period
// (re)starts it. Ticks arrive as events of the owning thread's loop, so a tick
// never interrupts a handler.
//
// Thread: the GUI thread only. Tick() runs the tick handler at once, exactly
// as an elapsed period does; tests use it to drive the window without waiting.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class WindowTimer : public QObject {
 public:
  explicit WindowTimer(std::function<void()> onTick, QObject* parent = nullptr);

  void SetPeriod(int milliseconds);
  // The period last set; 0 while stopped.
  int Period() const { return period_; }
  bool IsRunning() const { return period_ != 0; }

  void Tick();

 private:
  std::function<void()> onTick_;
  QTimer timer_;
  int period_ = 0;
};
