// SPDX-License-Identifier: GPL-3.0-or-later
// WaveRecord with an open WaveInForm recording 20 s at 44.1 kHz stereo
// 16-bit from the sound server's default source while a tone plays into it,
// and parecord --latency-msec=20 recording the same source at the same time:
// the CPU time of each, and their ratio. Both recordings must hold the tone
// for their whole length, and parecord must have ended cleanly, for the
// ratio to count.
#include "BenchFolder.h"
#include "CaptureCheck.h"
#include "TonePeer.h"
#include "capture/WaveInForm.h"
#include "capture/WaveRecord.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int kSeconds = 20;
constexpr std::size_t kWaveHeaderBytes = 44;

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main() {
  if (std::system("pactl set-default-source virt.monitor") != 0) {
    std::fprintf(stderr, "no sound server\n");
    return 1;
  }
  const std::filesystem::path folder = FreshBenchFolder("capture-cpu");
  const std::string ours = (folder / "waverecord.wav").string();
  TonePeer peer(folder, kSeconds + 10);
  if (!peer.StartProblem().empty()) {
    std::fprintf(stderr, "capture-cpu: %s\n", peer.StartProblem().c_str());
    return 1;
  }

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  WaveInForm probe;
  WaveRecord record;
  if (!record.SetFormat(2, 44100, 16) || !probe.OpenMonitor() || !probe.ResumeMonitor() || !record.StartRecording()) {
    std::fprintf(stderr, "the components cannot record\n");
    return 1;
  }
  // The window reads the position every 100 ms.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  while (std::chrono::steady_clock::now() < end) {
    record.GetRecordedBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  bool saved = record.SaveToFile(ours, WaveRecord::kReplaceExisting);
  static_cast<void>(probe.CloseMonitor());  // it only ran beside the recording
  rusage after{};
  getrusage(RUSAGE_SELF, &after);

  peer.Stop();
  const double peerCpu = peer.CpuSeconds();
  const std::vector<char> recorded = saved ? FileBytes(ours, kWaveHeaderBytes) : std::vector<char>();
  double oursCpu = CpuSeconds(after) - CpuSeconds(before);
  std::printf("WaveRecord + WaveInForm: %.3f s CPU for %.1f s recorded (%zu bytes of audio)\n", oursCpu, kSeconds * 1.0,
              recorded.size());
  std::printf("parecord --latency-msec=20: %.3f s CPU\n", peerCpu);
  if (const std::string refusal = peer.Refusal(peerCpu, kSeconds, "WaveRecord's file", recorded, 0.95 * kSeconds);
      !refusal.empty()) {
    std::fprintf(stderr, "capture-cpu: %s; no figure\n", refusal.c_str());
    return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("capture-cpu: %.2f (target <= 2)\n", oursCpu / peerCpu);
  return 0;
}
