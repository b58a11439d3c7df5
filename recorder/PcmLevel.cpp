// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/PcmLevel.h"

#include <algorithm>
#include <cmath>

namespace {

// Add decodes each sample and hands its magnitude to Measure, which keeps the running peak and the
// clip count; TakePeak returns that peak and restarts it, while the clip count runs on.
constexpr int kUnsignedMiddle = 0x80;
// An 8-bit step is 256 steps of the 16-bit scale.
constexpr std::int32_t kEightBitStep = 256;

}  // namespace

void PcmLevel::Add(const unsigned char* data, std::size_t bytes) {
  if (m_bitsPerSample == 8) {
    for (std::size_t i = 0; i < bytes; ++i) {
      const int value = data[i];
      // 0 gives 128 * 256 = 32768 and 0xFF gives 127 * 256 = 32512; both ends count as clipped.
      Measure(std::abs(value - kUnsignedMiddle) * kEightBitStep, value == 0 || value == 0xFF);
    }
    return;
  }
  std::size_t i = 0;
  if (m_halfSample && bytes > 0) {
    const auto sample = static_cast<std::int16_t>(m_lowByte | (data[0] << 8));
    // Widened first: the magnitude of -32768 does not fit in 16 bits.
    Measure(std::abs(std::int32_t{sample}), sample == INT16_MAX || sample == INT16_MIN);
    m_halfSample = false;
    i = 1;
  }
  for (; i + 1 < bytes; i += 2) {
    const auto sample = static_cast<std::int16_t>(data[i] | (data[i + 1] << 8));
    Measure(std::abs(std::int32_t{sample}), sample == INT16_MAX || sample == INT16_MIN);
  }
  if (i < bytes) {
    // The odd byte is a low half; the next Add that brings data supplies the high one.
    m_lowByte = data[i];
    m_halfSample = true;
  }
}

void PcmLevel::Measure(std::int32_t magnitude, bool clipped) {
  m_peak = std::max(m_peak, magnitude);
  if (clipped) ++m_clipped;
}

std::int32_t PcmLevel::TakePeak() {
  const std::int32_t peak = m_peak;
  m_peak = -1;
  return peak;
}

double PcmLevel::Dbfs(std::int32_t magnitude) {
  // Also catches TakePeak's -1, for which log10 has no value.
  if (magnitude <= 0) return kSilenceDbfs;
  return std::max(kSilenceDbfs, 20.0 * std::log10(static_cast<double>(magnitude) / kFullScale));
}
