// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureCheck.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

// Synthesises the test tone and judges captures of it. WriteToneFile and CaptureProblem use the
// same tone frequency, so what is played and what is looked for stay in step. CaptureProblem
// checks the length first, then cuts the capture into blocks, has MeasureBlock rate each one and
// accepts the capture when at least nine blocks in ten hold the tone.
constexpr double kToneAmplitude = 8000;
// Blocks of 100 ms: long enough to resolve the tone, short enough that a
// silent stretch shows.
constexpr double kBlockSeconds = 0.1;
// A block holds the tone when most of its power lies at the tone's frequency
// and it is not near silence (the tone's own RMS is about 5660).
constexpr double kTonePowerShare = 0.5;
constexpr double kQuietestRms = 500;

// The share of the block's power at `frequency` (Goertzel) and its RMS level,
// over the first channel.
void MeasureBlock(const std::int16_t* samples, std::size_t frames, int channels, int rate, double& share, double& rms) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * kToneFrequency / rate);
  double previous = 0, beforePrevious = 0, energy = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double x = samples[i * static_cast<std::size_t>(channels)];
    energy += x * x;
    const double next = x + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = next;
  }
  // Squared magnitude of the tone's spectral term, which the last two states of the recurrence are
  // enough to give.
  const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
  // A pure tone of amplitude A over N frames has power (A*N/2)^2 and energy A^2*N/2, so its share
  // comes to 1. An all-zero block would divide by zero and gets 0 instead.
  share = energy > 0 ? 2 * power / static_cast<double>(frames) / energy : 0;
  rms = std::sqrt(energy / static_cast<double>(frames));
}

}  // namespace

bool WriteToneFile(const std::string& path, double seconds) {
  const auto frames = static_cast<std::size_t>(seconds * kToneRate);
  std::vector<std::int16_t> samples(frames * kToneChannels);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto value = static_cast<std::int16_t>(
        kToneAmplitude * std::sin(2 * std::numbers::pi * kToneFrequency * static_cast<double>(i) / kToneRate));
    for (std::size_t channel = 0; channel < kToneChannels; ++channel) samples[i * kToneChannels + channel] = value;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  // Flushing first brings a failed write, such as on a full disk, into the stream state that is
  // returned.
  return static_cast<bool>(out.flush());
}

std::string CaptureProblem(const std::vector<char>& pcm, int channels, int rate, double minimumSeconds) {
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
  // Integer division drops an incomplete frame at the end of the capture.
  const std::size_t frames = pcm.size() / frameBytes;
  const double seconds = static_cast<double>(frames) / rate;
  if (seconds < minimumSeconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s captured, less than %.2f s", seconds, minimumSeconds);
    return text;
  }
  std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
  std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
  const auto blockFrames = static_cast<std::size_t>(kBlockSeconds * rate);
  std::size_t blocks = 0, toneBlocks = 0;
  // Only whole blocks are judged: at 44100 Hz a block is 4410 frames, so 10000 frames give two
  // blocks and the last 1180 frames are ignored.
  for (std::size_t at = 0; at + blockFrames <= frames; at += blockFrames, ++blocks) {
    double share = 0, rms = 0;
    MeasureBlock(samples.data() + at * static_cast<std::size_t>(channels), blockFrames, channels, rate, share, rms);
    if (share >= kTonePowerShare && rms >= kQuietestRms) ++toneBlocks;
  }
  // Nine tenths in integers: of 200 blocks, 180 pass and 179 fail, as 1790 < 1800.
  if (blocks == 0 || toneBlocks * 10 < blocks * 9)
    return "the tone is in " + std::to_string(toneBlocks) + " of " + std::to_string(blocks) + " blocks of 100 ms";
  return {};
}

std::vector<char> FileBytes(const std::string& path, std::size_t offset) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  // An offset at or past the end gives an empty result and never reaches the erase, which needs it
  // in range.
  if (bytes.size() <= offset) return {};
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return bytes;
}
