// One hour of 44.1 kHz stereo 16-bit audio through WaveRecord, from the
// scripted device at full speed, paused and resumed 100 times, then saved.
// Prints frames lost and repeated (from the frame numbers the scripted
// device writes) and the peak memory of the save against the audio bytes.
#include "capture/WaveRecord.h"
#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimWaveInBackend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::int64_t kBytesPerSecond = 44100 * 4;
constexpr std::int64_t kHourBytes = kBytesPerSecond * 3600;
constexpr int kPauses = 100;

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Waits until the device has captured at least `bytes`.
bool WaitForPosition(const WaveRecord& record, std::int64_t bytes) {
  for (;;) {
    std::int32_t position = record.GetRecordedBytes();
    if (position < 0) return false;
    if (position >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace

int main() {
  const char* buildDir = std::getenv("BENCH_BUILD_DIR");
  std::filesystem::path folder = std::filesystem::path(buildDir ? buildDir : ".") / "capture-soak";
  std::filesystem::create_directories(folder);
  std::string name = (folder / "hour.wav").string();
  std::filesystem::remove(name);

  auto sim = std::make_shared<SimWaveInBackend>(1, SimClock::FullSpeed);
  ScopedWaveInBackend installed(sim);
  long baselineKiB = StatusKiB("VmRSS:");

  WaveRecord record;
  record.SetFormat(2, 44100, 16);
  auto start = std::chrono::steady_clock::now();
  if (!record.StartRecording()) {
    std::fprintf(stderr, "StartRecording failed\n");
    return 1;
  }
  for (int pause = 1; pause <= kPauses; ++pause) {
    if (!WaitForPosition(record, kHourBytes * pause / (kPauses + 1)) || !record.PauseRecording() ||
        !record.ResumeRecording()) {
      std::fprintf(stderr, "pause %d failed\n", pause);
      return 1;
    }
  }
  if (!WaitForPosition(record, kHourBytes)) return 1;
  double recordSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long recordingKiB = StatusKiB("VmRSS:") - baselineKiB;

  ResetPeakMemory();
  start = std::chrono::steady_clock::now();
  if (!record.SaveToFile(name, WaveRecord::kReplaceExisting)) {
    std::fprintf(stderr, "SaveToFile failed\n");
    return 1;
  }
  double saveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long peakKiB = StatusKiB("VmHWM:") - baselineKiB;

  // The file's frames, mapped rather than read, so that checking them adds
  // nothing to what was measured.
  int fd = ::open(name.c_str(), O_RDONLY);
  std::size_t size = std::filesystem::file_size(name);
  auto* file = static_cast<const unsigned char*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  if (file == MAP_FAILED) return 1;
  std::uint32_t dataBytes;
  std::memcpy(&dataBytes, file + 40, 4);
  std::uint64_t frames = dataBytes / 4, lost = 0, repeated = 0;
  std::uint32_t expected = 0;
  for (std::uint64_t i = 0; i < frames; ++i) {
    std::uint32_t n = SimWaveInFrameNumber(file + 44 + 4 * i, 4);
    if (n > expected) lost += n - expected;
    if (n < expected) repeated += expected - n;
    expected = n + 1;
  }
  ::munmap(const_cast<unsigned char*>(file), size);
  ::close(fd);
  std::filesystem::remove_all(folder);

  double audioBytes = static_cast<double>(dataBytes);
  std::printf("recorded %.1f s of audio (%.1f MiB) in %.1f s, saved in %.1f s\n", frames / 44100.0,
              audioBytes / 1048576.0, recordSeconds, saveSeconds);
  std::printf("memory while recording: %.3f x the audio bytes\n", recordingKiB * 1024.0 / audioBytes);
  std::printf("frames lost: %llu (target 0)\n", static_cast<unsigned long long>(lost));
  std::printf("frames repeated: %llu (target 0)\n", static_cast<unsigned long long>(repeated));
  std::printf("capture-soak: %.3f x the audio bytes at peak during the save, %llu lost, %llu repeated "
              "(target <= 2.05, 0, 0)\n",
              peakKiB * 1024.0 / audioBytes, static_cast<unsigned long long>(lost),
              static_cast<unsigned long long>(repeated));
  return 0;
}
