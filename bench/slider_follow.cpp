// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's stereo-mix slider following a volume set from
// outside: 40 times `pactl set-source-volume virt.monitor`, alternating 30 %
// and 50 %, each timed from the start of pactl until the slider shows the
// new volume; side by side, `pactl subscribe` running beside the window,
// timed until it prints the server's change event. Every change must reach
// both, the slider at the value of the volume set, for the figures to count.
#include "BenchFolder.h"
#include "BenchWindow.h"
#include "CaptureCheck.h"
#include "ChildProgram.h"
#include "tests/support/ShellCommand.h"

#include <QApplication>
#include <QSlider>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 40;
constexpr auto kLongestWait = std::chrono::seconds(5);

// The slider's position for each volume set (the mixer's 0..65535 scale
// shown on 0..255).
struct Step {
  const char* volume;
  int slider;
};
constexpr Step kSteps[] = {{"30%", 76}, {"50%", 127}};

std::size_t ChangeEvents(const std::string& subscribeFile) {
  const std::vector<char> text = FileBytes(subscribeFile);
  const std::string events(text.begin(), text.end());
  const std::string what = "'change' on source #";
  std::size_t found = 0;
  for (std::size_t at = events.find(what); at != std::string::npos; at = events.find(what, at + 1)) ++found;
  return found;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  UseOffscreenUnlessSet();
  QApplication app(argc, argv);
  const std::filesystem::path folder = FreshBenchFolder("slider-follow");
  const std::string subscribeFile = (folder / "subscribe.txt").string();
  CommandOutput("pactl set-source-volume virt.monitor 100%");

  RecorderWindow window(CancelledSaveDialog());
  Pick(window, u"设备_组合框", 3);  // the stereo mix, whose volume the second slider shows
  auto* slider = window.findChild<QSlider*>(QStringLiteral("滑块条2"));
  ChildProgram subscribe({"pactl", "subscribe"}, subscribeFile);
  // pactl subscribe prints nothing to say it listens: a first change tells.
  CommandOutput("pactl set-source-volume virt.monitor 99%");
  const auto listening = Clock::now() + kLongestWait;
  while (ChangeEvents(subscribeFile) == 0 && Clock::now() < listening) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::vector<double> windowMs, subscribeMs;
  const char* failure = nullptr;
  if (window.MixerHandle() == nullptr || !subscribe.Started() || ChangeEvents(subscribeFile) == 0)
    failure = "the window has no mixer or pactl subscribe hears nothing";
  for (int run = 0; run < kRuns && failure == nullptr; ++run) {
    // Whatever the earlier change still sends has arrived.
    for (const auto settle = Clock::now() + std::chrono::milliseconds(50); Clock::now() < settle;)
      QCoreApplication::processEvents();
    const Step& step = kSteps[run % 2];
    const std::size_t eventsBefore = ChangeEvents(subscribeFile);
    std::optional<double> windowTime, subscribeTime;
    const Clock::time_point start = Clock::now();
    ChildProgram setter({"pactl", "set-source-volume", "virt.monitor", step.volume});
    while ((!windowTime || !subscribeTime) && Clock::now() - start < kLongestWait) {
      QCoreApplication::processEvents();
      if (!windowTime && slider->value() == step.slider) windowTime = MillisecondsSince(start);
      if (!subscribeTime && ChangeEvents(subscribeFile) > eventsBefore) subscribeTime = MillisecondsSince(start);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!setter.Wait())
      failure = "pactl set-source-volume failed";
    else if (!windowTime)
      failure = "the slider did not follow the volume";
    else if (!subscribeTime)
      failure = "pactl subscribe did not print the change";
    if (failure != nullptr) break;
    windowMs.push_back(*windowTime);
    subscribeMs.push_back(*subscribeTime);
  }
  const bool subscribeEnded = subscribe.Stop();
  window.close();
  CommandOutput("pactl set-source-volume virt.monitor 100%");
  if (failure == nullptr && !subscribeEnded) failure = "pactl subscribe did not end cleanly";
  if (failure != nullptr) {
    std::fprintf(stderr, "slider-follow: %s; no figure\n", failure);
    return 1;
  }
  std::filesystem::remove_all(folder);
  const double ours = Median(windowMs), peer = Median(subscribeMs);
  std::printf("volume changes: %d, alternating %s and %s\n", kRuns, kSteps[0].volume, kSteps[1].volume);
  std::printf("window slider: median %.1f ms, longest %.1f ms\n", ours,
              *std::max_element(windowMs.begin(), windowMs.end()));
  std::printf("pactl subscribe: median %.1f ms, longest %.1f ms\n", peer,
              *std::max_element(subscribeMs.begin(), subscribeMs.end()));
  std::printf("slider-follow: %.1f ms median, %.2f x pactl subscribe (target <= 200 ms)\n", ours, ours / peer);
  return 0;
}
