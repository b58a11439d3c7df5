// SPDX-License-Identifier: GPL-3.0-or-later
// A sound server that the machine stops for three seconds while every core
// is busy, then catches up all at once: a capture that keeps its buffers
// queued the way the recorder does must come through it whole. Runs on a
// server of its own, alone (the load would slow every other test down).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "WaveInServerTools.h"
#include "WaveInTestSupport.h"
#include "platform/winmm/WaveInBackendFactory.h"

namespace {

constexpr DWORD kRate = 44100;

TEST(PulseWaveInStall, AThreeSecondStallUnderFullLoadLosesNoFrame) {
  if (RunCommand("command -v pulseaudio") != 0) GTEST_SKIP() << "no pulseaudio to start";
  if (RunCommand("command -v stress-ng") != 0) GTEST_SKIP() << "no stress-ng (scripts/install-deps --test)";
  OwnSoundServer server;
  ASSERT_TRUE(server.Started());
  ServerEnvironment environment(server.Dir());
  ScopedWaveInBackend pulse(CreateWaveInBackend(WaveInBackendKind::Pulse));
  ASSERT_EQ(RunCommand("pactl set-default-source pipe"), 0);

  constexpr std::uint32_t kFrames = 9 * kRate;
  Capture capture(WAVE_MAPPER, PcmFormat(2, kRate, 16));
  ASSERT_EQ(capture.OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(capture.Start(), MMSYSERR_NOERROR);
  {
    // The writer goes on at its pace through the stall, as a sound card
    // would, so the server has three seconds to catch up once it runs.
    PipeWriter writer(server.Dir() + "/pipe", kFrames, PipeWriter::WhileTheServerStalls::KeepPace);
    ASSERT_TRUE(capture.WaitForSeconds(1));
    FullCpuLoad load(std::chrono::seconds(20));
    ASSERT_TRUE(load.Running());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(server.Stall(std::chrono::seconds(3)));
    ASSERT_TRUE(capture.WaitForSeconds(8.5));
  }
  ASSERT_EQ(capture.Reset(), MMSYSERR_NOERROR);
  const PipeRun run = PipeRunFromFrameZero(capture.Log().Captured());
  EXPECT_GE(run.signal, kFrames - kRate / 2) << "the signal, up to at most its last half second";
  EXPECT_EQ(run.unbroken, run.signal) << "not a frame lost or repeated";
}

}  // namespace
