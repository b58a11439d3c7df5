#include "recorder/WindowTimer.h"

#include <algorithm>
#include <utility>

WindowTimer::WindowTimer(std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
  // Precise: at the floor a coarse timer would be allowed to drift by 5 %.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, &WindowTimer::Tick);
}

void WindowTimer::SetPeriod(int milliseconds) {
  period_ = milliseconds;
  if (milliseconds == 0) {
    timer_.stop();
    return;
  }
  timer_.start(std::max(milliseconds, USER_TIMER_MINIMUM));
}

void WindowTimer::Tick() { onTick_(); }
