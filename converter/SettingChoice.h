// SPDX-License-Identifier: GPL-3.0-or-later
// The setting of an output type that the command line's -b or -V names.
// Pure, any thread.
#pragma once

#include "converter/CConvertEngine.h"

#include <vector>

// The setting of `kilobits` kbit/s among `settings`: the one that keeps the
// source's rate and channels, else (for MP3's constant bit rates, each
// with its rate and channels) the one at 44100 Hz stereo, else the first
// listed; null when none has that bit rate.
const COutputSetting* SettingOfBitRate(const std::vector<COutputSetting>& settings, int kilobits);
// The setting of quality or level `quality`; null when none has it.
const COutputSetting* SettingOfQuality(const std::vector<COutputSetting>& settings, int quality);
