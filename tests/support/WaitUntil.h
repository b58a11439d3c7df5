// SPDX-License-Identifier: GPL-3.0-or-later
// How a test waits for a state that another thread, process or server
// brings about: it asks for the state until it holds, never sleeps for a
// time it hopes is enough.
#pragma once

#include <chrono>
#include <functional>

// Asks `done` every few milliseconds until it holds, for at most `limit`;
// true when it held (asked once more at the limit). `done` may also drive
// what it waits for: advance a scripted clock, run an event loop. The limit
// only bounds a test that fails, so it is far beyond what a loaded machine
// needs. Blocks the calling thread; `done` runs on it.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
