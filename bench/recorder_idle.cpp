// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window open for 20 s with nothing recording, the stereo mix
// picked, its level meter showing the source's level, while a tone plays
// into it and parecord --latency-msec=20 records it side by side. Prints
// each thread's CPU time and wake-ups, and the window's share of one core.
// The figure counts only when the window really stood ready (mixer and probe
// open, the probe's stream corked: the only corked one on the server; the
// meter's stream running beside parecord's) and its meter read the tone's
// level, and parecord ended cleanly and captured the tone.
#include "BenchFolder.h"
#include "BenchWindow.h"
#include "CaptureCheck.h"
#include "ChildProgram.h"
#include "ThreadUsage.h"
#include "TonePeer.h"
#include "recorder/LevelMeter.h"
#include "tests/support/ShellCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kSeconds = 20;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
  return found;
}

}  // namespace

int main(int argc, char* argv[]) {
  UseOffscreenUnlessSet();
  QApplication app(argc, argv);
  const std::filesystem::path folder = FreshBenchFolder("recorder-idle");
  TonePeer peer(folder, kSeconds + 10);
  if (!peer.StartProblem().empty()) {
    std::fprintf(stderr, "recorder-idle: %s\n", peer.StartProblem().c_str());
    return 1;
  }

  RecorderWindow window(CancelledSaveDialog());
  window.show();
  Pick(window, u"设备_组合框", 3);  // the stereo mix, where the tone plays

  double ownStart = 0, peerStart = 0, ownCpu = 0, peerCpu = 0, wall = 0;
  std::map<QString, ThreadUsage> threadsAtStart, threadsAtStop;
  std::string outputs;
  QString level;
  bool ready = false;
  QElapsedTimer clock;
  QTimer::singleShot(500, [&] {
    ownStart = ProcessCpuSeconds();
    peerStart = peer.CpuSeconds();
    threadsAtStart = ThreadUsages();
    clock.start();
  });
  QTimer::singleShot(500 + kSeconds * 1000, [&] {
    wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    ownCpu = ProcessCpuSeconds() - ownStart;
    peerCpu = peer.CpuSeconds() - peerStart;
    threadsAtStop = ThreadUsages();
    // Asked after the measured span, and before quit closes the window.
    outputs = CommandOutput("pactl list source-outputs");
    level = window.findChild<LevelMeter*>(QStringLiteral("电平表"))->PeakText();
    ready = window.MixerHandle() != nullptr && window.Probe().IsMonitorOpen() && window.LevelWatch().IsRunning() &&
            Count(outputs, "Corked: yes") == 1 && Count(outputs, "Corked: no") == 2;
    QApplication::quit();
  });
  QApplication::exec();
  peer.Stop();

  PrintThreadUsage(threadsAtStart, threadsAtStop);
  std::printf(
      "window: %.3f s CPU in %.1f s idle, its meter at %s; parecord: %.3f s CPU recording beside it "
      "(window %.3f x parecord)\n",
      ownCpu, wall, level.toUtf8().constData(), peerCpu, peerCpu > 0 ? ownCpu / peerCpu : 0.0);
  if (!ready) {
    std::fprintf(stderr,
                 "recorder-idle: the window did not stand ready with its probe corked and its meter running:\n%s; "
                 "no figure\n",
                 outputs.c_str());
    return 1;
  }
  // The tone, 8000 of 32768 in each channel (CaptureCheck): -12.2 dBFS.
  if (level.isEmpty() || level.startsWith(QStringLiteral("-∞"))) {
    std::fprintf(stderr, "recorder-idle: the meter did not show the tone (%s); no figure\n",
                 level.toUtf8().constData());
    return 1;
  }
  if (const std::string refusal = peer.PeerRefusal(peerCpu, wall); !refusal.empty()) {
    std::fprintf(stderr, "recorder-idle: %s; no figure\n", refusal.c_str());
    return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("recorder-idle: %.3f %% of one core (target <= 0.1)\n", 100.0 * ownCpu / wall);
  return 0;
}
