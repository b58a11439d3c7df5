// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for the server to report a default source it was given.
//
// pulseaudio reports a new default source as soon as it acknowledges it.
// PipeWire acknowledges the choice first; WirePlumber takes it over a moment
// later, and until then the server information still names the old default,
// so the mixer's next reading would show the old selection.
#pragma once

#include <string>

#include "platform/winmm/pulse/PulseConnection.h"

// Asks the server for its default source until it names `name`, every 10 ms,
// with the lock released in between. False when the deadline passes first or
// the connection fails.
bool WaitForDefaultSourceLocked(PulseConnection& connection, PulseConnection::Lock& lock, const std::string& name,
                                PulseConnection::Clock::time_point deadline);
