// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/SettingChoice.h"

namespace {

// What a CD holds, and what the riff-mp3 default writes.
constexpr int kCdRate = 44100;
constexpr int kStereo = 2;

// The better of two settings of one bit rate: keeping the source's shape
// first, then the CD's.
int Preference(const COutputSetting& setting) {
  if (setting.rate == 0 && setting.channels == 0) return 2;
  return setting.rate == kCdRate && setting.channels == kStereo ? 1 : 0;
}

}  // namespace

const COutputSetting* SettingOfBitRate(const std::vector<COutputSetting>& settings, int kilobits) {
  const COutputSetting* best = nullptr;
  for (const COutputSetting& setting : settings)
    if (setting.kilobits == kilobits && setting.quality < 0 && (!best || Preference(setting) > Preference(*best)))
      best = &setting;
  return best;
}

const COutputSetting* SettingOfQuality(const std::vector<COutputSetting>& settings, int quality) {
  for (const COutputSetting& setting : settings)
    if (setting.quality == quality && setting.kilobits == 0) return &setting;
  return nullptr;
}
