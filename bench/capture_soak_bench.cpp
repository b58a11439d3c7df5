// SPDX-License-Identifier: GPL-3.0-or-later
// One hour of 44.1 kHz stereo 16-bit audio through WaveRecord, from the
// scripted device at full speed, paused and resumed 100 times, then saved:
// by rename on the disk it was recorded to, and again by copy onto a tmpfs
// (/dev/shm). The recording goes to its recovery file as it arrives, so the
// process's memory must stay flat: the figure is the peak resident memory
// beyond what the process held before the recording, over the recording and
// both saves. Frames lost and repeated come from the frame numbers the
// scripted device writes, read back from both saved files.
#include "BenchFolder.h"
#include "capture/WaveRecord.h"
#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimWaveInBackend.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear);
}

// Waits until the device has captured at least `bytes`.
bool WaitForPosition(const WaveRecord& record, std::int64_t bytes) {
  for (;;) {
    std::int64_t position = record.GetRecordedBytes();
    if (position < 0) return false;
    if (position >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

struct FrameCheck {
  std::uint64_t frames = 0, lost = 0, repeated = 0;
  bool read = false;
};

// The sim frame numbers of a saved file, mapped rather than read so that
// the check adds no memory of the process's own; the mapping goes before
// the next file.
FrameCheck CheckFrames(const std::string& name) {
  FrameCheck check;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return check;
  const std::size_t size = std::filesystem::file_size(name);
  auto* file = static_cast<const unsigned char*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  ::close(fd);
  if (file == MAP_FAILED || size < 44) return check;
  std::uint32_t dataBytes;
  std::memcpy(&dataBytes, file + 40, 4);
  if (std::memcmp(file, "RIFF", 4) != 0 || 44 + std::uint64_t{dataBytes} != size) {
    ::munmap(const_cast<unsigned char*>(file), size);
    return check;
  }
  check.frames = dataBytes / 4;
  std::uint32_t expected = 0;
  for (std::uint64_t i = 0; i < check.frames; ++i) {
    std::uint32_t n = SimWaveInFrameNumber(file + 44 + 4 * i, 4);
    if (n > expected) check.lost += n - expected;
    if (n < expected) check.repeated += expected - n;
    expected = n + 1;
  }
  ::munmap(const_cast<unsigned char*>(file), size);
  check.read = true;
  return check;
}

}  // namespace

int main() {
  const std::filesystem::path folder = FreshBenchFolder("capture-soak");
  const std::string renamed = (folder / "hour.wav").string();
  const std::string copied = "/dev/shm/audiotools-capture-soak.wav";
  std::filesystem::remove(copied);

  auto sim = std::make_shared<SimWaveInBackend>(1, SimClock::FullSpeed);
  ScopedWaveInBackend installed(sim);
  WaveRecord record;
  if (!record.SetFormat(2, 44100, 16)) {
    std::fprintf(stderr, "capture-soak: the recorder refuses the format; no figure\n");
    return 1;
  }
  const long baselineKiB = StatusKiB("VmRSS:");
  if (!ResetPeakMemory()) {
    std::fprintf(stderr, "capture-soak: the peak memory cannot be reset; no figure\n");
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  if (!record.StartRecording()) {
    std::fprintf(stderr, "capture-soak: StartRecording failed; no figure\n");
    return 1;
  }
  for (int pause = 1; pause <= kPauses; ++pause) {
    if (!WaitForPosition(record, kHourBytes * pause / (kPauses + 1)) || !record.PauseRecording() ||
        !record.ResumeRecording()) {
      std::fprintf(stderr, "capture-soak: pause %d failed; no figure\n", pause);
      return 1;
    }
  }
  if (!WaitForPosition(record, kHourBytes) || !record.StopRecording()) return 1;
  const double recordSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long recordingPeakKiB = StatusKiB("VmHWM:") - baselineKiB;

  start = std::chrono::steady_clock::now();
  if (!record.SaveToFile(renamed, WaveRecord::kReplaceExisting) ||
      !record.SaveToFile(copied, WaveRecord::kReplaceExisting)) {
    std::fprintf(stderr, "capture-soak: SaveToFile failed; no figure\n");
    return 1;
  }
  const double saveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peakKiB = StatusKiB("VmHWM:") - baselineKiB;

  const FrameCheck first = CheckFrames(renamed), second = CheckFrames(copied);
  std::filesystem::remove(copied);
  if (!first.read || !second.read) {
    std::fprintf(stderr, "capture-soak: a saved file is no complete WAV; no figure\n");
    return 1;
  }
  if (first.frames * 4 < static_cast<std::uint64_t>(kHourBytes) || second.frames != first.frames) {
    std::fprintf(stderr, "capture-soak: the saves hold %llu and %llu frames, not the hour; no figure\n",
                 static_cast<unsigned long long>(first.frames), static_cast<unsigned long long>(second.frames));
    return 1;
  }
  std::filesystem::remove_all(folder);

  const unsigned long long lost = first.lost + second.lost, repeated = first.repeated + second.repeated;
  std::printf("recorded %.1f s of audio (%.1f MiB) in %.1f s, saved by rename and by copy in %.1f s\n",
              static_cast<double>(first.frames) / 44100.0, static_cast<double>(first.frames * 4) / 1048576.0,
              recordSeconds, saveSeconds);
  std::printf("peak memory beyond the baseline: %.1f MiB while recording, %.1f MiB with the saves\n",
              static_cast<double>(recordingPeakKiB) / 1024.0, static_cast<double>(peakKiB) / 1024.0);
  std::printf("frames lost: %llu, repeated: %llu (target 0, 0)\n", lost, repeated);
  std::printf(
      "capture-soak: %.1f MiB beyond the baseline at peak while recording and saving, %llu lost, %llu "
      "repeated (target <= 16 MiB, 0, 0)\n",
      static_cast<double>(peakKiB) / 1024.0, lost, repeated);
  return 0;
}
