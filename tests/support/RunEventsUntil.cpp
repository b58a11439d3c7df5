// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RunEventsUntil.h"

#include "tests/support/WaitUntil.h"

#include <QCoreApplication>

// Hands WaitUntil a question that asks `done`, runs pending Qt events for up to 10 ms and asks
// again, so what an event just changed counts at once.
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return WaitUntil(
      [&] {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
      },
      limit);
}
