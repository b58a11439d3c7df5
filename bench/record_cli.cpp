// SPDX-License-Identifier: GPL-3.0-or-later
// `recorder --record` recording 44.1 kHz stereo 16 bits for 60 s from the
// monitor into which a tone plays, while parecord --latency-msec=20 records
// the same source side by side, each a process of its own. Prints both
// processes' CPU time over the run and the recorder's against parecord's.
// The figure counts only when the recorder exited with 0, said of no sound
// lost, and saved at least the 60 s, holding the tone throughout, and
// parecord ended cleanly with the tone too.
#include "BenchFolder.h"
#include "CaptureCheck.h"
#include "ChildProgram.h"
#include "TonePeer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSeconds = 60;
constexpr std::size_t kWaveHeaderBytes = 44;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int main() {
  const std::filesystem::path folder = FreshBenchFolder("record-cli");
  const std::string take = (folder / "take.wav").string();
  const std::string said = (folder / "recorder.err").string();
  TonePeer peer(folder, kSeconds + 15);
  if (!peer.StartProblem().empty()) {
    std::fprintf(stderr, "record-cli: %s\n", peer.StartProblem().c_str());
    return 1;
  }
  const double peerStart = peer.CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  // exec: the shell becomes the recorder, whose CPU time is what is read.
  ChildProgram recorder({"sh", "-c",
                         "LANGUAGE=en exec \"$0\" --record \"$1\" --duration " + std::to_string(kSeconds) +
                             " --source monitor --channels 2 --rate 44100 --bits 16 2>\"$2\"",
                         RECORDER_PROGRAM, take, said});
  const bool recorded = recorder.Wait();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double peerCpu = peer.CpuSeconds() - peerStart;
  const double ownCpu = recorder.CpuSeconds();
  peer.Stop();

  const std::string errors = FileText(said);
  const std::vector<char> saved = FileBytes(take, kWaveHeaderBytes);
  std::printf("recorder --record: %.3f s CPU in %.1f s (%zu bytes of audio); parecord: %.3f s CPU beside it\n", ownCpu,
              wall, saved.size(), peerCpu);
  if (!recorded) {
    std::fprintf(stderr, "record-cli: the recorder failed (%s): %s; no figure\n", recorder.Ending().c_str(),
                 errors.c_str());
    return 1;
  }
  if (errors.find("lost") != std::string::npos) {
    std::fprintf(stderr, "record-cli: the recorder lost sound: %s; no figure\n", errors.c_str());
    return 1;
  }
  if (const std::string refusal = peer.Refusal(peerCpu, wall - 5, "the recorder's file", saved, kSeconds);
      !refusal.empty()) {
    std::fprintf(stderr, "record-cli: %s; no figure\n", refusal.c_str());
    return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("record-cli: %.2f x parecord CPU, 0 frames lost (target <= 1.5)\n", ownCpu / peerCpu);
  return 0;
}
