// SPDX-License-Identifier: GPL-3.0-or-later
// The sound server stopped (SIGSTOP) for 3 s while stress-ng keeps every
// core busy, under a running WaveRecord at 44.1 kHz stereo 16-bit and
// parecord --latency-msec=20 recording the same pipe source side by side.
// The pipe carries a frame counter that goes on at its pace through the
// stall, as a sound card would, so the server has three seconds to catch up
// at once. Counts the frames of the counter each recording lacks. The
// figures count only when the stall happened under a full load, parecord
// ended cleanly and both recordings hold the counter's start.
#include "BenchFolder.h"
#include "CaptureCheck.h"
#include "ChildProgram.h"
#include "capture/WaveRecord.h"
#include "tests/support/ShellCommand.h"
#include "tests/winmm/ServerStallTools.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrames = 9 * kRate;
constexpr std::size_t kWaveHeaderBytes = 44;
constexpr std::size_t kFrameBytes = 4;
constexpr auto kStall = 3s;
// Below this share of all cores busy the stall was not under full load.
constexpr double kFullLoad = 0.9;

// Busy and total jiffies of all cores so far, from /proc/stat.
struct CpuTimes {
  double busy = 0;
  double total = 0;
};

CpuTimes SystemCpuTimes() {
  std::ifstream stat("/proc/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.find(' ')));
  CpuTimes times;
  double value = 0;
  // user nice system idle iowait irq softirq steal: idle and iowait are not busy.
  for (int field = 0; field < 8 && fields >> value; ++field) {
    times.total += value;
    if (field != 3 && field != 4) times.busy += value;
  }
  return times;
}

struct CounterCheck {
  bool started = false;  // frame 0 came
  std::uint64_t lost = 0;
  std::uint64_t repeated = 0;
};

// The writer's `frames` frames as they came through in `pcm` (s16le
// stereo): from frame 0 on, the steps the counter skips are frames lost, as
// are the frames never reached at the end. Frames without the marker (the
// silence of a hole) are passed over: the counter tells what they replaced.
CounterCheck CheckCounter(const std::vector<char>& pcm, std::uint32_t frames) {
  const std::size_t count = pcm.size() / kFrameBytes;
  auto sample = [&](std::size_t frame, std::size_t channel) {
    const std::size_t at = frame * kFrameBytes + 2 * channel;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[at]) |
                                      (static_cast<unsigned char>(pcm[at + 1]) << 8));
  };
  constexpr auto kMarker = static_cast<std::uint16_t>(PipeWriter::kPipeMarker);
  std::size_t frame = 0;
  while (frame < count && !(sample(frame, 1) == kMarker && sample(frame, 0) == 0)) ++frame;
  CounterCheck check;
  check.started = frame < count;
  std::uint64_t next = 0;
  for (; frame < count && next < frames; ++frame) {
    if (sample(frame, 1) != kMarker) continue;
    const std::uint16_t value = sample(frame, 0);
    if (next > 0 && value == static_cast<std::uint16_t>(next - 1)) {
      ++check.repeated;
      continue;
    }
    const std::uint16_t skipped = static_cast<std::uint16_t>(value - static_cast<std::uint16_t>(next));
    check.lost += skipped;
    next += skipped + 1u;
  }
  if (next < frames) check.lost += frames - next;
  return check;
}

// Record streams on the server that are not corked.
std::size_t RunningStreams() {
  const std::string outputs = CommandOutput("pactl list source-outputs");
  std::size_t running = 0;
  for (std::size_t at = outputs.find("Corked: no"); at != std::string::npos; at = outputs.find("Corked: no", at + 1))
    ++running;
  return running;
}

bool WaitUntil(const auto& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace

int main() {
  const char* serverDir = std::getenv("TEST_SOUND_SERVER");
  if (serverDir == nullptr || std::system("pactl set-default-source pipe >/dev/null") != 0) {
    std::fprintf(stderr, "stall: no private sound server with the pipe source (bench/run stall)\n");
    return 1;
  }
  if (std::system("command -v stress-ng >/dev/null") != 0) {
    std::fprintf(stderr, "stall: no stress-ng (scripts/install-deps --test)\n");
    return 1;
  }
  const std::filesystem::path folder = FreshBenchFolder("stall");
  const std::string ours = (folder / "waverecord.wav").string();
  const std::string peerFile = (folder / "parecord.raw").string();

  WaveRecord record;
  if (!record.SetFormat(2, kRate, 16)) {
    std::fprintf(stderr, "stall: the recorder refuses the format; no figure\n");
    return 1;
  }
  if (!record.StartRecording()) {
    std::fprintf(stderr, "stall: WaveRecord cannot record\n");
    return 1;
  }
  ChildProgram peer(
      {"parecord", "--raw", "--latency-msec=20", "--device=pipe", "--format=s16le", "--rate=44100", "--channels=2"},
      peerFile);
  // The counter starts once both streams run, so that both can hold its
  // frame 0. The pipe source sends nothing before the counter.
  if (!peer.Started() || !WaitUntil([] { return RunningStreams() == 2; }, 5s)) {
    std::fprintf(stderr, "stall: WaveRecord or parecord does not record\n");
    return 1;
  }

  bool stalled = false;
  double busyShare = 0;
  {
    PipeWriter writer(std::string(serverDir) + "/pipe", kFrames, PipeWriter::WhileTheServerStalls::KeepPace);
    std::this_thread::sleep_for(1s);
    FullCpuLoad load(30s);
    const CpuTimes loadStart = SystemCpuTimes();
    std::this_thread::sleep_for(500ms);
    stalled = load.Running() && StallServer(serverDir, kStall);
    WaitUntil([&] { return writer.Finished(); }, 20s);
    const CpuTimes loadEnd = SystemCpuTimes();
    busyShare = (loadEnd.busy - loadStart.busy) / (loadEnd.total - loadStart.total);
  }
  // What the server caught up with reaches both before they stop.
  std::this_thread::sleep_for(1500ms);
  const bool saved = record.StopRecording() && record.SaveToFile(ours, WaveRecord::kReplaceExisting);
  const bool peerEnded = peer.Stop();

  const CounterCheck oursCheck = CheckCounter(saved ? FileBytes(ours, kWaveHeaderBytes) : std::vector<char>(), kFrames);
  const CounterCheck peerCheck = CheckCounter(FileBytes(peerFile), kFrames);
  std::printf("all cores %.0f %% busy from the load's start to the counter's end; server stopped for %lld s: %s\n",
              100 * busyShare, static_cast<long long>(kStall.count()), stalled ? "yes" : "no");
  std::printf("WaveRecord: %llu of %u frames lost, %llu repeated\n", static_cast<unsigned long long>(oursCheck.lost),
              kFrames, static_cast<unsigned long long>(oursCheck.repeated));
  std::printf("parecord --latency-msec=20: %llu of %u frames lost, %llu repeated\n",
              static_cast<unsigned long long>(peerCheck.lost), kFrames,
              static_cast<unsigned long long>(peerCheck.repeated));
  const char* refusal = nullptr;
  if (!stalled)
    refusal = "the server could not be stopped under load";
  else if (busyShare < kFullLoad)
    refusal = "the cores were not fully busy";
  else if (!peerEnded)
    refusal = "parecord did not end cleanly";
  else if (!peerCheck.started)
    refusal = "parecord's recording lacks the counter's start";
  else if (!saved || !oursCheck.started)
    refusal = "WaveRecord's recording lacks the counter's start";
  if (refusal != nullptr) {
    std::fprintf(stderr, "stall: %s; no figure\n", refusal);
    return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("stall: %llu frames lost, parecord %llu (target 0, as parecord)\n",
              static_cast<unsigned long long>(oursCheck.lost + oursCheck.repeated),
              static_cast<unsigned long long>(peerCheck.lost + peerCheck.repeated));
  return 0;
}
