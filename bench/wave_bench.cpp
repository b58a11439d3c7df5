// SaveAs of a 10-minute 44.1 kHz stereo 16-bit recording against cp of a
// file of the same size on the same disk, alternating, median of 5; and the
// save's peak memory beyond the data already held.
#include "wave/CWave.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kRounds = 5;
constexpr DWORD kFrames = 44100 * 60 * 10;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A field of /proc/self/status, in KiB.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear);
}

int RunCp(const std::string& from, const std::string& to) {
  const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
  pid_t child;
  if (posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
  const char* buildDir = std::getenv("BENCH_BUILD_DIR");
  std::filesystem::path folder = std::filesystem::path(buildDir ? buildDir : ".") / "wave-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  CWave wave;
  wave.SetPcmFormat(2, 44100, 16);
  std::size_t bytes = std::size_t{kFrames} * 4;
  std::unique_ptr<BYTE[]> data(new BYTE[bytes]);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>(i * 31 + (i >> 12));
  wave.AttachData(std::move(data), kFrames);

  std::string source = (folder / "source.bin").string();
  {
    std::ofstream out(source, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wave.GetData()), static_cast<std::streamsize>(bytes));
    const std::vector<char> header(44, 0);  // the header's share of the size
    out.write(header.data(), 44);
  }

  // Both write a new file each round, as a recording saved under a new name
  // does; the previous round's files go first, outside the timing.
  std::string saved = (folder / "saved.wav").string();
  std::string copied = (folder / "copied.bin").string();
  std::vector<double> saves, copies;
  long peakExtraKiB = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove(saved);
    std::filesystem::remove(copied);
    // Each timed step starts with no dirty pages left by the one before.
    ::sync();
    bool measured = ResetPeakMemory();
    long before = StatusKiB("VmRSS:");
    auto start = std::chrono::steady_clock::now();
    wave.SaveAs(saved);
    saves.push_back(Seconds(std::chrono::steady_clock::now() - start));
    if (measured) peakExtraKiB = std::max(peakExtraKiB, StatusKiB("VmHWM:") - before);

    ::sync();
    start = std::chrono::steady_clock::now();
    if (RunCp(source, copied) != 0) {
      std::fprintf(stderr, "cp failed\n");
      return 1;
    }
    copies.push_back(Seconds(std::chrono::steady_clock::now() - start));
  }
  std::filesystem::remove_all(folder);

  double save = Median(saves), copy = Median(copies);
  std::printf("SaveAs of %.1f MiB: median %.1f ms; cp: median %.1f ms\n", bytes / 1048576.0, save * 1e3, copy * 1e3);
  std::printf("peak extra memory during SaveAs: %ld KiB (target <= 1024 KiB)\n", peakExtraKiB);
  std::printf("wave: %.2f (target <= 1.25)\n", save / copy);
  return 0;
}
