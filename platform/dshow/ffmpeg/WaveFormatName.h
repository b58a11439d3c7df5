// SPDX-License-Identifier: GPL-3.0-or-later
// The short name of a compressor's output format, as the converter lists it
// and keeps it: "128 kBit/s, 44100 Hz, 立体声". The MP3 file type names its
// constant bit rates the same way, so that a name means one format
// whichever type it is chosen for.
#pragma once

#include "platform/win32/win32_types.h"

#include <string>

// The byte rate in kbit/s rounded to the nearest, the rate, and the channels
// (单声道, 立体声, or "N 声道").
std::string WaveFormatName(const WAVEFORMATEX& format);
