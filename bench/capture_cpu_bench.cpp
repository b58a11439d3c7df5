// WaveRecord with an open WaveInForm recording 20 s at 44.1 kHz stereo
// 16-bit from the sound server's default source, and parecord
// --latency-msec=20 recording the same source at the same time: the CPU
// time of each, and their ratio.
#include "capture/WaveInForm.h"
#include "capture/WaveRecord.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

constexpr int kSeconds = 20;

double CpuSeconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

}  // namespace

int main() {
  // The null sink's monitor runs on the server's clock whether or not
  // anything plays, so both recorders get a steady real-time stream.
  if (std::system("pactl set-default-source virt.monitor") != 0) {
    std::fprintf(stderr, "no sound server\n");
    return 1;
  }
  const char* buildDir = std::getenv("BENCH_BUILD_DIR");
  std::filesystem::path folder = std::filesystem::path(buildDir ? buildDir : ".") / "capture-cpu";
  std::filesystem::create_directories(folder);
  std::string peer = (folder / "parecord.wav").string();
  std::string ours = (folder / "waverecord.wav").string();

  const char* argv[] = {"parecord", "--latency-msec=20", "--device=virt.monitor", "--rate=44100", "--channels=2",
                        "--format=s16le", "--file-format=wav", peer.c_str(), nullptr};
  pid_t child;
  if (posix_spawnp(&child, "parecord", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "parecord cannot be started\n");
    return 1;
  }

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  WaveInForm probe;
  WaveRecord record;
  record.SetFormat(2, 44100, 16);
  if (!probe.OpenMonitor() || !record.StartRecording()) {
    std::fprintf(stderr, "the components cannot record\n");
    kill(child, SIGINT);
    waitpid(child, nullptr, 0);
    return 1;
  }
  // The window reads the position every 100 ms.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  while (std::chrono::steady_clock::now() < end) {
    record.GetRecordedBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  bool saved = record.SaveToFile(ours, WaveRecord::kReplaceExisting);
  probe.CloseMonitor();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);

  kill(child, SIGINT);
  int status = 0;
  rusage peerUsage{};
  wait4(child, &status, 0, &peerUsage);

  auto bytes = saved ? std::filesystem::file_size(ours) : 0;
  std::filesystem::remove_all(folder);
  double oursCpu = CpuSeconds(after) - CpuSeconds(before);
  double peerCpu = CpuSeconds(peerUsage);
  std::printf("WaveRecord + WaveInForm: %.3f s CPU for %.1f s recorded (%ju bytes)\n", oursCpu, kSeconds * 1.0,
              static_cast<std::uintmax_t>(bytes));
  std::printf("parecord --latency-msec=20: %.3f s CPU\n", peerCpu);
  if (!saved || peerCpu <= 0) return 1;
  std::printf("capture-cpu: %.2f (target <= 2)\n", oursCpu / peerCpu);
  return 0;
}
