// SPDX-License-Identifier: GPL-3.0-or-later
// WaitUntil (WaitUntil.h) that runs this thread's Qt event loop between its
// questions, so that queued signals, timers and D-Bus messages go on while a
// test waits for a window's or a service's state. The thread of a
// QCoreApplication.
#pragma once

#include <chrono>
#include <functional>

// Whether `done` held within `limit`.
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
