// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness meters against libebur128 itself fed the same samples at
// once: the meter on its own thread, given the samples in chunks that cut
// its blocks anywhere, measures exactly what the library does, and so does
// the plain meter; their measurements, whose audio buffer is let go at
// Finish, still give each stream's loudness and the streams' together.
#include "platform/dshow/ffmpeg/CLoudnessMeter.h"
#include "platform/dshow/ffmpeg/CLoudnessMeterThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 44100;

// `seconds` of a stereo tone at `level` with a little noise, 16 bits.
std::vector<int16_t> Signal(double seconds, double level, std::uint32_t seed) {
  std::vector<int16_t> samples(static_cast<std::size_t>(seconds * kRate) * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    seed = seed * 1664525 + 1013904223;
    const double tone = std::sin(2 * M_PI * (300.0 + 200.0 * static_cast<double>(i % 2)) * double(i / 2) / kRate);
    const double noise = static_cast<double>(seed >> 16) / 65536.0 - 0.5;
    samples[i] = static_cast<int16_t>(std::lround(32767 * level * (0.9 * tone + 0.1 * noise)));
  }
  return samples;
}

AVChannelLayout Stereo() {
  AVChannelLayout layout{};
  av_channel_layout_default(&layout, 2);
  return layout;
}

struct State {
  ebur128_state* state = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
  ~State() { ebur128_destroy(&state); }
};

TEST(LoudnessMeter, OnItsThreadInAnyChunksItMeasuresWhatLibebur128Does) {
  const std::vector<int16_t> loud = Signal(7.3, 0.6, 1), quiet = Signal(4.1, 0.1, 2);
  State loudState, quietState;
  ebur128_add_frames_short(loudState.state, loud.data(), loud.size() / 2);
  ebur128_add_frames_short(quietState.state, quiet.data(), quiet.size() / 2);
  double loudness = 0, quietLoudness = 0, together = 0, peak = 0;
  ebur128_loudness_global(loudState.state, &loudness);
  ebur128_loudness_global(quietState.state, &quietLoudness);
  ebur128_state* both[] = {loudState.state, quietState.state};
  ebur128_loudness_global_multiple(both, 2, &together);
  for (unsigned channel : {0u, 1u}) {
    double channelPeak = 0;
    ebur128_sample_peak(loudState.state, channel, &channelPeak);
    peak = std::fmax(peak, channelPeak);
  }

  const AVChannelLayout stereo = Stereo();
  // Chunks of one frame, of the writer's MP3 frames, of odd sizes and of
  // more than a block at once.
  for (const int chunk : {1, 1152, 4093, 40000}) {
    SCOPED_TRACE(chunk);
    CLoudnessMeterThread threaded;
    ASSERT_EQ(threaded.Open(AV_SAMPLE_FMT_S16, stereo, kRate), S_OK);
    for (std::size_t at = 0; at < loud.size() / 2; at += static_cast<std::size_t>(chunk)) {
      const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), loud.size() / 2 - at));
      ASSERT_EQ(threaded.Add(reinterpret_cast<const uint8_t*>(&loud[2 * at]), count), S_OK);
    }
    std::shared_ptr<const CLoudnessMeasurement> measured;
    ASSERT_EQ(threaded.Finish(measured), S_OK);
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->Loudness(), loudness);
    EXPECT_EQ(measured->SamplePeak(), peak);
    EXPECT_EQ(threaded.Add(reinterpret_cast<const uint8_t*>(loud.data()), 1), E_UNEXPECTED) << "it is spent";

    CLoudnessMeter plain;
    ASSERT_EQ(plain.Open(AV_SAMPLE_FMT_S16, stereo, kRate), S_OK);
    ASSERT_EQ(plain.Add(reinterpret_cast<const uint8_t*>(quiet.data()), static_cast<int>(quiet.size() / 2)), S_OK);
    const std::shared_ptr<const CLoudnessMeasurement> quietMeasured = plain.Finish();
    EXPECT_EQ(quietMeasured->Loudness(), quietLoudness);
    const CLoudnessMeasurement* measurements[] = {measured.get(), quietMeasured.get()};
    EXPECT_EQ(CLoudnessMeasurement::LoudnessTogether(measurements), together);
  }
}

// A meter left unfinished, or never fed, ends its thread with it.
TEST(LoudnessMeter, OnItsThreadUnfinishedOrEmptyItEnds) {
  const AVChannelLayout stereo = Stereo();
  const std::vector<int16_t> samples = Signal(1.0, 0.5, 3);
  {
    CLoudnessMeterThread unfinished;
    ASSERT_EQ(unfinished.Open(AV_SAMPLE_FMT_S16, stereo, kRate), S_OK);
    ASSERT_EQ(unfinished.Add(reinterpret_cast<const uint8_t*>(samples.data()), kRate), S_OK);
  }
  CLoudnessMeterThread empty;
  ASSERT_EQ(empty.Open(AV_SAMPLE_FMT_S16, stereo, kRate), S_OK);
  std::shared_ptr<const CLoudnessMeasurement> measured;
  ASSERT_EQ(empty.Finish(measured), S_OK);
  ASSERT_TRUE(measured);
  EXPECT_FALSE(measured->Loudness()) << "nothing has no loudness";
}

}  // namespace
