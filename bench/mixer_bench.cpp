// One full run of the recording-source handler for "StereoMix" (about ten
// routine calls, each searching the mixer again) on a server with 8
// sources, against one `pactl list short sources` process, measured side by
// side. The figure is the ratio of the medians.
#include "recorder/mixer/MixerRoutines.h"
#include "recorder/mixer/RecordingSourceHandlers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 60;
constexpr int kSources = 8;

std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string text;
  if (!pipe) return text;
  std::array<char, 256> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe.get())) text += buffer.data();
  return text;
}

int CountSources() {
  const std::string listing = Output("pactl list short sources");
  return static_cast<int>(std::count(listing.begin(), listing.end(), '\n'));
}

// Runs pactl as its own process, as a user's query would, output discarded.
bool RunPactlQuery() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("pactl"), const_cast<char*>("list"), const_cast<char*>("short"),
                  const_cast<char*>("sources"), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "pactl", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::vector<std::string> modules;
  for (int n = 0; CountSources() < kSources && n < kSources; ++n)
    modules.push_back(Output("pactl load-module module-null-source source_name=bench_source_" +
                             std::to_string(n) + " description=Bench_Source_" + std::to_string(n)));
  const int sources = CountSources();

  HMIXER mixer = OpenMixer();
  if (mixer == nullptr) {
    std::fprintf(stderr, "bench_mixer: no mixer on the server\n");
    return 1;
  }

  std::vector<double> handlerMs;
  std::vector<double> pactlMs;
  RecordingSourceControls controls;
  for (int run = 0; run < kRuns; ++run) {
    controls.selectedItem = static_cast<int>(RecordingSourceItem::StereoMix);
    const Clock::time_point start = Clock::now();
    OnRecordingSourcePicked(mixer, controls);
    const Clock::time_point handled = Clock::now();
    if (!RunPactlQuery()) {
      std::fprintf(stderr, "bench_mixer: pactl failed\n");
      return 1;
    }
    const Clock::time_point queried = Clock::now();
    handlerMs.push_back(std::chrono::duration<double, std::milli>(handled - start).count());
    pactlMs.push_back(std::chrono::duration<double, std::milli>(queried - handled).count());
  }
  CloseMixer(mixer);
  for (const std::string& module : modules) Output("pactl unload-module " + module);

  if (controls.sourceSlider.maximum != 255 || controls.volumeCaption != kStereoMixVolumeCaption) {
    std::fprintf(stderr, "bench_mixer: the handler did not load the stereo mix\n");
    return 1;
  }
  const double handler = Median(handlerMs);
  const double pactl = Median(pactlMs);
  std::printf("sources on the server: %d, runs: %d\n", sources, kRuns);
  std::printf("source handler (StereoMix): median %.3f ms per run\n", handler);
  std::printf("pactl list short sources:   median %.3f ms per run\n", pactl);
  std::printf("mixer: %.3f (target <= 1)\n", handler / pactl);
  return 0;
}
