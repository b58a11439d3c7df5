// SPDX-License-Identifier: GPL-3.0-or-later
// A one-hour stereo recording (48 kHz, 16 bits: a chord with a little
// noise, as a recording's file holds it) saved as FLAC and as Opus the way
// the recorder saves a take (TakeExport.h: encoded while a second thread
// decodes its packets, then read back by the demuxer),
// against `flac -5` and `ffmpeg -c:a libopus -b:a 128k` on the same WAV file,
// side by side in one run. Prints each save's wall time and its ratio to the
// tool's; each output must hold the hour for the figures to count.
#include "BenchFolder.h"
#include "ChildProgram.h"
#include "recorder/SaveTypes.h"
#include "recorder/TakeExport.h"
#include "tests/support/ShellCommand.h"
#include "wave/CWaveFileWriter.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSeconds = 3600;
constexpr int kRate = 48000;
constexpr int kChannels = 2;

// The hour's recording, written as the recorder writes one.
bool WriteRecording(const std::string& path, CWaveFileWriter& file) {
  const WAVEFORMATEX format{WAVE_FORMAT_PCM, kChannels, kRate, kRate * 4, 4, 16, 0};
  if (file.Create(path, format) != 0) return false;
  std::mt19937 noise(1);
  std::uniform_int_distribution<int> spread(-300, 300);
  std::vector<std::int16_t> second(static_cast<std::size_t>(kRate) * kChannels);
  for (int s = 0; s < kSeconds; ++s) {
    for (int i = 0; i < kRate; ++i) {
      const double t = (static_cast<double>(s) * kRate + i) / kRate;
      const double chord =
          std::sin(2 * M_PI * 220 * t) + 0.6 * std::sin(2 * M_PI * 277.2 * t) + 0.4 * std::sin(2 * M_PI * 329.6 * t);
      second[2 * static_cast<std::size_t>(i)] = static_cast<std::int16_t>(5000 * chord + spread(noise));
      second[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::int16_t>(4000 * chord + spread(noise));
    }
    if (file.Append(second.data(), second.size() * 2) != 0) return false;
  }
  return file.Sync() == 0;
}

// The seconds ffprobe says `path` holds; 0 when it cannot.
double ProbedSeconds(const std::string& path) {
  return std::atof(
      CommandOutput("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + path + "'").c_str());
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Side {
  double seconds = 0;
  bool ok = false;
};

Side OursAs(const CWaveFileWriter& take, const char* type, const std::string& target) {
  Side side;
  const auto start = std::chrono::steady_clock::now();
  const TakeExportResult result = ExportTake(take, target, *SaveTypeIndex(QString::fromLatin1(type)),
                                             QDateTime::currentDateTime(), [](double) { return true; });
  side.seconds = Since(start);
  side.ok = result.kind == TakeExportResult::Kind::saved && std::fabs(ProbedSeconds(target) - kSeconds) < 0.1;
  return side;
}

Side Tool(const std::vector<std::string>& argv, const std::string& target) {
  Side side;
  side.ok = RunTimed(argv, side.seconds) && std::fabs(ProbedSeconds(target) - kSeconds) < 0.1;
  return side;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const std::filesystem::path folder = FreshBenchFolder("save-formats");
  const std::string wav = (folder / "hour.wav").string();
  CWaveFileWriter take;
  if (!WriteRecording(wav, take)) {
    std::fprintf(stderr, "save-formats: the hour's recording cannot be written\n");
    return 1;
  }
  const std::string f = (folder / "ours.flac").string(), o = (folder / "ours.opus").string();
  const std::string tf = (folder / "flac.flac").string(), to = (folder / "ffmpeg.opus").string();
  const Side flac = Tool({"flac", "-5", "-s", "-f", "-o", tf, wav}, tf);
  const Side oursFlac = OursAs(take, "flac", f);
  const Side ffmpeg =
      Tool({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", wav, "-c:a", "libopus", "-b:a", "128k", to}, to);
  const Side oursOpus = OursAs(take, "opus", o);
  std::printf("FLAC: recorder %.2f s, flac -5 %.2f s; Opus: recorder %.2f s, ffmpeg -c:a libopus %.2f s\n",
              oursFlac.seconds, flac.seconds, oursOpus.seconds, ffmpeg.seconds);
  if (!flac.ok || !oursFlac.ok || !ffmpeg.ok || !oursOpus.ok) {
    std::fprintf(stderr,
                 "save-formats: a save did not hold the hour (recorder FLAC %d, flac %d, recorder Opus %d, "
                 "ffmpeg %d); no figure\n",
                 oursFlac.ok, flac.ok, oursOpus.ok, ffmpeg.ok);
    return 1;
  }
  const double flacRatio = oursFlac.seconds / flac.seconds, opusRatio = oursOpus.seconds / ffmpeg.seconds;
  std::printf("save-formats FLAC: %.2f x flac -5 (target <= 1.0)\n", flacRatio);
  std::printf("save-formats Opus: %.2f x ffmpeg -c:a libopus (target <= 1.0)\n", opusRatio);
  std::filesystem::remove_all(folder);
  std::printf("save-formats: %.2f (target <= 1.0)\n", std::max(flacRatio, opusRatio));
  return 0;
}
