#include "recorder/WindowTimer.h"

#include <algorithm>
#include <utility>

WindowTimer::WindowTimer(std::function<void()> onTick, Pacing pacing, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
  // Precise: at the floor a coarse timer would be allowed to drift by 5 %.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(pacing == Pacing::OnWake);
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

void WindowTimer::Wake() {
  if (wakePending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        wakePending_ = false;
        if (IsRunning()) Tick();
      },
      Qt::QueuedConnection);
}
