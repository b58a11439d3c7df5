// SPDX-License-Identifier: GPL-3.0-or-later
// `recorder --record` for 60 s of 44.1 kHz stereo 16 bits from the test
// server's pipe source, side by side with parecord --latency-msec=20
// recording the same source, while this process feeds the pipe a signal
// that numbers its frames (FrameCounter.h). Compares the two programs' CPU
// shares (CPU time over the wall time each ran, start-up included on both
// sides), and counts the frames each capture lost. The figure counts only
// when both ended cleanly, parecord's capture is whole and at least as long
// as the recorder's, and the recorder's file is a WAV file that holds the
// 60 s asked for (and not more than a second beyond).
//
// The frame numbers arrive unchanged only from pulseaudio, the server
// bench/run starts by default: PipeWire resamples the pipe, and the run then
// refuses its figure.
#include "BenchFolder.h"
#include "CaptureCheck.h"
#include "ChildProgram.h"
#include "FrameCounter.h"
#include "tests/capture/PipeFeeder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSeconds = 60;
constexpr int kRate = PipeFeeder::kRate;
constexpr int kChannels = 2;
constexpr std::uint64_t kFramesAsked = std::uint64_t{kSeconds} * kRate;
// The recorder ends at the first whole buffer past its duration; a second
// more would be a stop that came late.
constexpr std::uint64_t kMostFrames = kFramesAsked + kRate;
// How long the recorder may take beyond its duration before it counts as
// hung: its start waits for the server for at most a few seconds.
constexpr auto kGrace = std::chrono::seconds(30);

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Waits up to 10 s for `path` to hold data: the program writing it records.
bool WaitForData(const std::filesystem::path& path) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::error_code error;
  while (Clock::now() < deadline) {
    if (std::filesystem::file_size(path, error) > 0 && !error) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits for `program` to end by itself within `limit`; interrupts it after.
bool WaitFor(ChildProgram& program, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!program.HasEnded() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!program.HasEnded()) {
    program.Stop();
    return false;
  }
  return program.Wait();
}

void PrintCount(const char* name, const FrameCount& count) {
  std::printf("%s: %llu frames (%.3f s), %llu lost, %llu damaged\n", name,
              static_cast<unsigned long long>(count.frames), static_cast<double>(count.frames) / kRate,
              static_cast<unsigned long long>(count.lost), static_cast<unsigned long long>(count.damaged));
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "record-cli: %s; no figure\n", why.c_str());
  return 1;
}

}  // namespace

int main() {
  const char* server = std::getenv("TEST_SOUND_SERVER");
  if (server == nullptr) return Refuse("needs the private sound server (bench/run starts it)");
  const std::filesystem::path folder = FreshBenchFolder("record-cli");
  const std::filesystem::path peerFile = folder / "parecord.raw";
  const std::filesystem::path ourFile = folder / "recorder.wav";
  const std::filesystem::path ourErrors = folder / "recorder.stderr";

  PipeFeeder feeder(std::string(server) + "/pipe", &FrameCounterSample);
  if (!feeder.IsFeeding()) return Refuse("the pipe source cannot be fed");

  const auto peerStart = Clock::now();
  ChildProgram peer(
      {"parecord", "--raw", "--latency-msec=20", "--device=pipe", "--format=s16le", "--rate=44100", "--channels=2"},
      peerFile.string());
  if (!WaitForData(peerFile)) return Refuse("parecord records nothing (" + peer.Ending() + ")");

  const auto ourStart = Clock::now();
  ChildProgram ours({RECORDER_PROGRAM, "--record", ourFile.string(), "--duration", std::to_string(kSeconds), "--source",
                     "pipe", "--channels", "2", "--rate", "44100", "--bits", "16"},
                    "/dev/null", ourErrors.string());
  const bool ourEnd = WaitFor(ours, std::chrono::seconds(kSeconds) + kGrace);
  const double ourWall = SecondsSince(ourStart);
  const bool peerEnd = peer.Stop();
  const double peerWall = SecondsSince(peerStart);
  const double ourCpu = ours.CpuSeconds(), peerCpu = peer.CpuSeconds();

  std::printf("recorder --record: %.3f s CPU in %.2f s (%s); parecord: %.3f s CPU in %.2f s (%s)\n", ourCpu, ourWall,
              ours.Ending().c_str(), peerCpu, peerWall, peer.Ending().c_str());
  if (!ourEnd) {
    const std::vector<char> said = FileBytes(ourErrors.string());
    return Refuse("recorder --record failed (" + ours.Ending() + "): " + std::string(said.begin(), said.end()));
  }
  if (!peerEnd) return Refuse("parecord did not end cleanly (" + peer.Ending() + ")");
  if (peerCpu <= 0 || ourCpu <= 0) return Refuse("a side used no measurable CPU time");

  std::string problem;
  const std::vector<char> ourData = WaveData(ourFile.string(), kChannels, kRate, problem);
  if (ourData.empty()) return Refuse("the recorder's file is no recording: " + problem);
  const FrameCount ourCount = CountFrames(ourData);
  const FrameCount peerCount = CountFrames(FileBytes(peerFile.string()));
  PrintCount("recorder", ourCount);
  PrintCount("parecord", peerCount);
  if (peerCount.lost != 0 || peerCount.damaged != 0)
    return Refuse("parecord's capture is not the whole signal: the feed broke or was changed on its way");
  if (peerCount.frames < ourCount.frames) return Refuse("parecord, which ran longer, captured less");
  if (ourCount.frames < kFramesAsked || ourCount.frames > kMostFrames)
    return Refuse("the recorder's file does not hold the " + std::to_string(kSeconds) + " s asked for");

  std::filesystem::remove_all(folder);
  const double ratio = (ourCpu / ourWall) / (peerCpu / peerWall);
  std::printf("record-cli: %.2f (target <= 1.5, %llu lost)\n", ratio,
              static_cast<unsigned long long>(ourCount.lost + ourCount.damaged));
  return 0;
}
