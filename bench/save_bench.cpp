// SPDX-License-Identifier: GPL-3.0-or-later
// The save of a one-hour recording (44.1 kHz stereo 16 bits, 606 MiB) as the
// recorder makes it after Stop: by rename into a folder of the disk it was
// recorded to, against `mv` of a file of the same size on that disk; and
// across file systems onto a tmpfs (/dev/shm), against `cp` of a file of the
// same size from that disk. Each save is timed right after its peer, so that
// both meet the same load of this shared machine; a round's figure is the
// save's time over its peer's, and the median of five rounds counts.
//
// Each round records a fresh hour through WaveRecord from the scripted
// device at full speed (not timed) before each save, stops it and waits two
// seconds, as the save dialog would, so that the writer has put the end of
// it on the disk. SaveToFile is timed by this program around the call, the
// peers from their start to their end as processes. Every file each side
// wrote must be complete, and the recovery folder empty after each save,
// for the figures to count.
#include "BenchFolder.h"
#include "ChildProgram.h"
#include "capture/RecoveryFolder.h"
#include "capture/WaveRecord.h"
#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimWaveInBackend.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kHourBytes = std::int64_t{44100} * 4 * 3600;
constexpr std::uintmax_t kFileBytes = 44 + kHourBytes;
constexpr int kRounds = 5;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::uintmax_t SizeOf(const std::string& name) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(name, error);
  return error ? 0 : size;
}

// The recovery folder of this environment, made as the recorder makes it.
fs::path RecordingsFolder() {
  std::string folder;
  return RecoveryFolder::Open(folder) == 0 ? fs::path(folder) : fs::path();
}

bool IsEmptyFolder(const fs::path& folder) {
  std::error_code error;
  return fs::is_empty(folder, error) && !error;
}

// Records an hour at full speed and stops; the recording waits in its
// recovery file as it does while the save dialog is open.
bool RecordAnHour(WaveRecord& record) {
  if (!record.StartRecording()) return false;
  while (record.GetRecordedBytes() >= 0 && record.GetRecordedBytes() < kHourBytes)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!record.StopRecording()) return false;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return true;
}

// A copy of the one file in the recovery folder, the recording, as `name`.
bool CopyOfTheRecording(const std::string& name) {
  std::error_code error;
  fs::directory_iterator file(RecordingsFolder(), error);
  return !error && file != fs::directory_iterator() && fs::copy_file(file->path(), name, error) && !error;
}

// SaveToFile of the recording into `target`: its seconds, or a negative
// number when the save or its result failed.
double TimedSave(WaveRecord& record, const std::string& target) {
  const auto start = std::chrono::steady_clock::now();
  const bool saved = record.SaveToFile(target, WaveRecord::kReplaceExisting);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The stop comes a moment after the hour is in.
  return saved && SizeOf(target) >= kFileBytes && IsEmptyFolder(RecordingsFolder()) ? seconds : -1;
}

}  // namespace

int main() {
  const fs::path folder = FreshBenchFolder("save-bench");
  const fs::path other = "/dev/shm/audiotools-save-bench";
  fs::remove_all(other);
  fs::create_directories(other);
  struct stat here {};
  struct stat there {};
  if (::stat(folder.c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev ||
      ::stat(RecordingsFolder().c_str(), &there) != 0 || here.st_dev != there.st_dev) {
    std::fprintf(stderr, "save: the bench folder must share the recordings' disk and /dev/shm must not; no figure\n");
    return 1;
  }

  auto sim = std::make_shared<SimWaveInBackend>(1, SimClock::FullSpeed);
  ScopedWaveInBackend installed(sim);
  WaveRecord record;
  if (!record.SetFormat(2, 44100, 16)) {
    std::fprintf(stderr, "save: the recorder refuses the format; no figure\n");
    return 1;
  }

  const std::string renamed = (folder / "renamed.wav").string(), copied = (other / "copied.wav").string();
  const std::string mvSource = (folder / "mv-source.wav").string(), mvTarget = (folder / "mv-target.wav").string();
  const std::string cpTarget = (other / "cp-target.wav").string();
  std::vector<double> byRename, byCopy;
  for (int round = 1; round <= kRounds; ++round) {
    for (const std::string& name : {renamed, copied, mvSource, mvTarget, cpTarget}) fs::remove(name);

    if (!RecordAnHour(record)) {
      std::fprintf(stderr, "save: round %d's first recording failed; no figure\n", round);
      return 1;
    }
    // The peer's source is a file as large as the recording and as fresh in
    // the page cache.
    double move = 0;
    if (!CopyOfTheRecording(mvSource) || !RunTimed({"mv", mvSource, mvTarget}, move) || SizeOf(mvTarget) < kFileBytes) {
      std::fprintf(stderr, "save: round %d's mv failed; no figure\n", round);
      return 1;
    }
    const double rename = TimedSave(record, renamed);
    if (rename < 0) {
      std::fprintf(stderr, "save: round %d by rename failed; no figure\n", round);
      return 1;
    }

    if (!RecordAnHour(record)) {
      std::fprintf(stderr, "save: round %d's second recording failed; no figure\n", round);
      return 1;
    }
    double copy = 0;
    if (!RunTimed({"cp", mvTarget, cpTarget}, copy) || SizeOf(cpTarget) != SizeOf(mvTarget)) {
      std::fprintf(stderr, "save: round %d's cp failed; no figure\n", round);
      return 1;
    }
    // The tmpfs holds the save as it held the peer's copy.
    fs::remove(cpTarget);
    const double across = TimedSave(record, copied);
    if (across < 0) {
      std::fprintf(stderr, "save: round %d across file systems failed; no figure\n", round);
      return 1;
    }
    byRename.push_back(rename / move);
    byCopy.push_back(across / copy);
    std::printf("round %d: rename %.2f ms, mv %.2f ms (%.2f x); copy %.0f ms, cp %.0f ms (%.2f x)\n", round,
                rename * 1e3, move * 1e3, byRename.back(), across * 1e3, copy * 1e3, byCopy.back());
  }
  fs::remove_all(folder);
  fs::remove_all(other);

  std::printf("save: by rename %.2f x mv, across file systems %.2f x cp (target <= 1.5, <= 1.25)\n", Median(byRename),
              Median(byCopy));
  return 0;
}
