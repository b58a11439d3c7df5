// SPDX-License-Identifier: GPL-3.0-or-later
// The level of captured PCM: the largest magnitude of its samples and how
// many of them sit at the format's limit (clipped), in pieces as they come.
// Pure; the caller keeps the instance to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class PcmLevel {
 public:
  // A sample's magnitude on the 16-bit scale: 0 to 32768 for either size.
  static constexpr std::int32_t kFullScale = 32768;

  // 8 (unsigned) or 16 (signed little-endian) bits per sample.
  explicit PcmLevel(int bitsPerSample) : m_bitsPerSample(bitsPerSample) {}

  // Takes the next bytes of the sound. A 16-bit sample split between two
  // pieces is measured once both halves came.
  void Add(const unsigned char* data, std::size_t bytes);
  // The largest magnitude since the last TakePeak (0 for silence); -1 when
  // no sample came since.
  std::int32_t TakePeak();
  std::uint64_t ClippedSamples() const { return m_clipped; }

  // 20 log10(magnitude / kFullScale); the floor for silence.
  static double Dbfs(std::int32_t magnitude);
  static constexpr double kSilenceDbfs = -96.0;

 private:
  void Measure(std::int32_t magnitude, bool clipped);

  const int m_bitsPerSample;
  std::int32_t m_peak = -1;
  std::uint64_t m_clipped = 0;
  bool m_halfSample = false;
  unsigned char m_lowByte = 0;
};
