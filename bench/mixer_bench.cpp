// SPDX-License-Identifier: GPL-3.0-or-later
// One full run of the recording-source handler for "StereoMix" (about ten
// routine calls, each searching the mixer again) on a server with 8
// sources, against one `pactl list short sources` process, measured side by
// side, alternating: the handler around the call, as the window runs it,
// pactl around its process, as a user runs it. Every run of each must
// succeed; the figure is the ratio of the medians.
#include "ChildProgram.h"
#include "recorder/mixer/MixerRoutines.h"
#include "recorder/mixer/RecordingSourceHandlers.h"
#include "tests/support/ShellCommand.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 60;
constexpr int kSources = 8;

int CountSources() {
  const std::string listing = CommandOutput("pactl list short sources");
  return static_cast<int>(std::count(listing.begin(), listing.end(), '\n'));
}

bool LoadedTheStereoMix(const RecordingSourceControls& controls) {
  return controls.sourceSlider.maximum == 255 && controls.volumeCaption == kStereoMixVolumeCaption;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::vector<std::string> modules;
  for (int n = 0; CountSources() < kSources && n < kSources; ++n)
    modules.push_back(CommandOutput("pactl load-module module-null-source source_name=bench_source_" +
                                    std::to_string(n) + " description=Bench_Source_" + std::to_string(n)));
  const int sources = CountSources();

  HMIXER mixer = OpenMixer();
  if (mixer == nullptr) {
    std::fprintf(stderr, "bench_mixer: no mixer on the server\n");
    return 1;
  }

  std::vector<double> handlerMs;
  std::vector<double> pactlMs;
  bool failed = false;
  for (int run = 0; run < kRuns && !failed; ++run) {
    RecordingSourceControls controls;
    controls.selectedItem = static_cast<int>(RecordingSourceItem::StereoMix);
    const Clock::time_point start = Clock::now();
    OnRecordingSourcePicked(mixer, controls);
    handlerMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    double pactlSeconds = 0;
    if (!LoadedTheStereoMix(controls)) {
      std::fprintf(stderr, "bench_mixer: the handler did not load the stereo mix; no figure\n");
      failed = true;
    } else if (!RunTimed({"pactl", "list", "short", "sources"}, pactlSeconds)) {
      std::fprintf(stderr, "bench_mixer: pactl failed; no figure\n");
      failed = true;
    }
    pactlMs.push_back(pactlSeconds * 1e3);
  }
  CloseMixer(mixer);
  for (const std::string& module : modules) CommandOutput("pactl unload-module " + module);
  if (failed) return 1;
  const double handler = Median(handlerMs);
  const double pactl = Median(pactlMs);
  std::printf("sources on the server: %d, runs of each side: %d, alternating\n", sources, kRuns);
  std::printf("source handler (StereoMix): median %.3f ms per run\n", handler);
  std::printf("pactl list short sources:   median %.3f ms per run\n", pactl);
  std::printf("mixer: %.3f (target <= 1)\n", handler / pactl);
  return 0;
}
