// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions watched and stopped from another thread (CConversionControl),
// and several components converting at once on threads of their own, as the
// converter's batch workers do; over the real engine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "MediaTools.h"
#include "RealEngineFixture.h"
#include "conversion/AudioConvert.h"
#include "conversion/CConversionControl.h"
#include "platform/com/com_registry.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormat = "128 kBit/s, 44100 Hz, 立体声";

class WatchedConversion : public RealEngineFixture {
 protected:
  static int FormatIndex(AudioConvert& convert) {
    for (int i = 0; i < convert.GetFormatCount(); ++i)
      if (convert.GetFormatName(i) == kFormat) return i;
    return -1;
  }
  std::string Out(const std::string& name) const { return (m_root / "out" / name).string(); }
  std::string MakeWave(const std::string& name, double seconds) const {
    std::string path = (m_root / name).string();
    EXPECT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 2, seconds), "-c:a", "pcm_s16le"}, path));
    return path;
  }
};

// Progress is unknown before and after a conversion and rises from 0 to 1
// while it runs, as the control's owner sees it from its own thread.
TEST_F(WatchedConversion, ProgressRisesWhileTheConversionRuns) {
  const std::string source = MakeWave("tone.wav", 30.0);
  AudioConvert convert;
  const int index = FormatIndex(convert);
  ASSERT_GE(index, 0);
  CConversionControl control;
  EXPECT_EQ(control.Progress(), -1.0);

  std::atomic<bool> running = true;
  std::vector<double> seen;
  std::thread watcher([&] {
    while (running.load()) {
      const double share = control.Progress();
      if (share >= 0) seen.push_back(share);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const int result = convert.Convert(source, Out("tone.wav"), index, control);
  running = false;
  watcher.join();

  ASSERT_EQ(result, 1);
  EXPECT_EQ(control.Progress(), -1.0);
  ASSERT_FALSE(seen.empty()) << "no progress was seen while it ran";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GT(seen.back(), 0.0);
  EXPECT_LE(seen.back(), 1.0);
  EXPECT_EQ(Probe(Out("tone.wav"), "stream", "codec_name"), "mp3");
}

// Stop ends a running conversion: Convert gives 0, the existing target is
// as it was and nothing is left beside it; the control then refuses every
// later conversion before it touches anything.
TEST_F(WatchedConversion, StopEndsTheRunningConversionAndLeavesNoTrace) {
  const std::string source = MakeWave("long.wav", 600.0);
  AudioConvert convert;
  const int index = FormatIndex(convert);
  ASSERT_GE(index, 0);
  const std::string target = Out("target.wav");
  std::ofstream(target, std::ios::binary) << "old target";
  CConversionControl control;

  std::thread stopper([&] {
    WaitUntil([&] { return control.Progress() > 0.0; }, std::chrono::seconds(60));
    control.Stop();
  });
  const int result = convert.Convert(source, target, index, control);
  stopper.join();

  EXPECT_EQ(result, 0);
  EXPECT_TRUE(control.StopRequested());
  EXPECT_EQ(ReadFile(target), "old target");
  EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});

  EXPECT_EQ(convert.Convert(source, Out("later.wav"), index, control), 0);
  EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});
}

// Components made for workers leave the WavDest module to their owner:
// before the owner's preparation they cannot convert and write no module;
// after it, one per thread, they all convert at once.
TEST_F(WatchedConversion, WorkerComponentsConvertAtOnceAfterTheOwnersPreparation) {
  constexpr int kWorkers = 4;
  constexpr int kFilesEach = 2;
  std::vector<std::string> sources;
  for (int i = 0; i < kWorkers * kFilesEach; ++i) sources.push_back(MakeWave("s" + std::to_string(i) + ".wav", 2.0));

  {
    AudioConvert early(WavDestInstallation::kDoneByOwner);
    EXPECT_EQ(early.Convert(sources[0], Out("early.wav"), std::max(FormatIndex(early), 0)), 0);
    EXPECT_FALSE(fs::exists(ModulePath()));
    EXPECT_TRUE(OutFolder().empty());
  }

  AudioConvert owner;
  ASSERT_EQ(owner.PrepareConverter(), 1);
  const int index = FormatIndex(owner);
  ASSERT_GE(index, 0);
  const std::string installed = ReadFile(ModulePath());

  std::vector<int> results(sources.size(), -1);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
      {
        AudioConvert convert(WavDestInstallation::kDoneByOwner);
        CConversionControl control;
        for (int f = 0; f < kFilesEach; ++f) {
          const std::size_t i = static_cast<std::size_t>(w * kFilesEach + f);
          results[i] = convert.Convert(sources[i], Out("t" + std::to_string(i) + ".wav"), index, control);
        }
      }
      CoUninitialize();
    });
  for (std::thread& worker : workers) worker.join();

  EXPECT_EQ(results, std::vector<int>(sources.size(), 1));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string target = Out("t" + std::to_string(i) + ".wav");
    EXPECT_EQ(Probe(target, "stream", "codec_name"), "mp3") << target;
    EXPECT_NEAR(std::atof(Probe(target, "format", "duration").c_str()), 2.0, 0.1) << target;
  }
  EXPECT_EQ(ReadFile(ModulePath()), installed);
}

}  // namespace
