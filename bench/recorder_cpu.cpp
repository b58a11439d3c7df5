// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window recording 44.1 kHz stereo 16 bits for 20 s from the
// stereo mix, into which a tone plays, with the live display running, while
// parecord --latency-msec=20 records the same source side by side.
// Prints each thread's CPU time and wake-ups, the window's CPU time against
// parecord's, and the window's share of one core. Both recordings must hold
// the tone for their whole length, and parecord must have ended cleanly, for
// the figures to count.
#include "BenchFolder.h"
#include "BenchWindow.h"
#include "CaptureCheck.h"
#include "ChildProgram.h"
#include "ThreadUsage.h"
#include "TonePeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kSeconds = 20;
constexpr std::size_t kWaveHeaderBytes = 44;

}  // namespace

int main(int argc, char* argv[]) {
  UseOffscreenUnlessSet();
  QApplication app(argc, argv);
  const std::filesystem::path folder = FreshBenchFolder("recorder-cpu");
  const std::string windowFile = (folder / "window.wav").string();
  // The player reads its tone from a file, so feeding it costs this process nothing.
  TonePeer peer(folder, kSeconds + 10);
  if (!peer.StartProblem().empty()) {
    std::fprintf(stderr, "recorder-cpu: %s\n", peer.StartProblem().c_str());
    return 1;
  }

  RecorderWindow window(CancelledSaveDialog());
  window.show();
  Pick(window, u"设备_组合框", 3);  // the stereo mix: virt.monitor becomes the default source
  Pick(window, u"声道_组合框", 1);
  Pick(window, u"采样率_组合框", 3);
  Pick(window, u"采样大小_组合框", 1);

  double ownStart = 0, peerStart = 0, ownCpu = 0, peerCpu = 0, wall = 0;
  std::map<QString, ThreadUsage> threadsAtStart, threadsAtStop;
  QElapsedTimer clock;
  QTimer::singleShot(500, [&] {
    ownStart = ProcessCpuSeconds();
    peerStart = peer.CpuSeconds();
    threadsAtStart = ThreadUsages();
    clock.start();
    window.findChild<QPushButton*>(QStringLiteral("录制_按钮"))->click();
  });
  QTimer::singleShot(500 + kSeconds * 1000, [&] {
    window.findChild<QPushButton*>(QStringLiteral("停止_按钮"))->click();
    wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    ownCpu = ProcessCpuSeconds() - ownStart;
    peerCpu = peer.CpuSeconds() - peerStart;
    threadsAtStop = ThreadUsages();
    window.close();
  });
  QApplication::exec();

  peer.Stop();
  // The recording stays in the component after the cancelled dialog; it is
  // written only now, outside what was measured.
  const bool saved = window.Recorder().SaveToFile(windowFile, WaveRecord::kReplaceExisting);
  const std::vector<char> recorded = saved ? FileBytes(windowFile, kWaveHeaderBytes) : std::vector<char>();
  PrintThreadUsage(threadsAtStart, threadsAtStop);
  std::printf("window: %.3f s CPU in %.1f s (%zu bytes of audio); parecord: %.3f s CPU\n", ownCpu, wall,
              recorded.size(), peerCpu);
  if (const std::string refusal = peer.Refusal(peerCpu, wall, "the window's recording", recorded, 0.95 * wall);
      !refusal.empty()) {
    std::fprintf(stderr, "recorder-cpu: %s; no figure\n", refusal.c_str());
    return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("recorder-cpu share: %.2f %% of one core (target <= 3 %%)\n", 100.0 * ownCpu / wall);
  std::printf("recorder-cpu: %.2f x parecord CPU (target <= 5)\n", ownCpu / peerCpu);
  return 0;
}
