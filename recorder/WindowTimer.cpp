#include "recorder/WindowTimer.h"

#include <utility>

WindowTimer::WindowTimer(std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
  // A precise timer: the waveform timer asks for 1 ms, as often as the loop
  // can deliver, and a coarse timer would bunch its ticks.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, &WindowTimer::Tick);
}

void WindowTimer::SetPeriod(int milliseconds) {
  period_ = milliseconds;
  if (milliseconds == 0) {
    timer_.stop();
    return;
  }
  timer_.start(milliseconds);
}

void WindowTimer::Tick() { onTick_(); }
