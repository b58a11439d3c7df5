// SPDX-License-Identifier: GPL-3.0-or-later
// SaveAs of a 10-minute 44.1 kHz stereo 16-bit recording against cp of a
// file of the same size on the same disk, alternating, median of 5, each
// timed by this program around the call and around the cp process; and the
// save's peak memory beyond the data already held. Every round's two files
// must be complete for the figures to count.
#include "BenchFolder.h"
#include "ChildProgram.h"
#include "wave/CWave.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

bool HasSize(const std::string& name, std::uintmax_t size) {
  std::error_code error;
  return std::filesystem::file_size(name, error) == size && !error;
}

}  // namespace

int main() {
  const std::filesystem::path folder = FreshBenchFolder("wave-bench");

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
    if (!ResetPeakMemory()) {
      std::fprintf(stderr, "wave: the peak memory cannot be reset; no figure\n");
      return 1;
    }
    long before = StatusKiB("VmRSS:");
    auto start = std::chrono::steady_clock::now();
    wave.SaveAs(saved);
    saves.push_back(Seconds(std::chrono::steady_clock::now() - start));
    peakExtraKiB = std::max(peakExtraKiB, StatusKiB("VmHWM:") - before);

    ::sync();
    double copySeconds = 0;
    if (!RunTimed({"cp", source, copied}, copySeconds)) {
      std::fprintf(stderr, "wave: cp failed; no figure\n");
      return 1;
    }
    copies.push_back(copySeconds);
    if (!HasSize(saved, bytes + 44) || !HasSize(copied, bytes + 44)) {
      std::fprintf(stderr, "wave: a file of round %d is not complete; no figure\n", round + 1);
      return 1;
    }
  }
  std::filesystem::remove_all(folder);

  double save = Median(saves), copy = Median(copies);
  std::printf("SaveAs of %.1f MiB: median %.1f ms; cp: median %.1f ms\n", static_cast<double>(bytes) / 1048576.0,
              save * 1e3, copy * 1e3);
  std::printf("peak extra memory during SaveAs: %ld KiB (target <= 1024 KiB)\n", peakExtraKiB);
  std::printf("wave: %.2f (target <= 1.25)\n", save / copy);
  return 0;
}
