// SPDX-License-Identifier: GPL-3.0-or-later
// Media fixtures for the conversion tests: the ffmpeg and ffprobe commands
// (tests/support/MediaCommands.h) and the test signal the fixtures carry.
#pragma once

#include "tests/support/MediaCommands.h"

#include <string>

// The lavfi source of a test signal: a tone in each channel (another in the
// second) with a little noise, `seconds` long.
std::string TestSignal(int rate, int channels, double seconds);
