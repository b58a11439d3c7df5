// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/WaveFormatName.h"

// Joins the bit rate, sample rate and channel count into one display string.
std::string WaveFormatName(const WAVEFORMATEX& format) {
  std::string channels;
  if (format.nChannels == 1)
    channels = "单声道";
  else if (format.nChannels == 2)
    channels = "立体声";
  else
    channels = std::to_string(format.nChannels) + " 声道";
  // Adding 500 rounds to the nearest: 88200 bytes per second are 705600 bits, shown as 706.
  const unsigned kilobits =
      static_cast<unsigned>((static_cast<unsigned long long>(format.nAvgBytesPerSec) * 8 + 500) / 1000);
  return std::to_string(kilobits) + " kBit/s, " + std::to_string(format.nSamplesPerSec) + " Hz, " + channels;
}
