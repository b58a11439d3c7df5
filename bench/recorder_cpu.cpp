// The Recorder window recording 44.1 kHz stereo 16 bits for 20 s from the
// stereo mix with the live display running, while parecord --latency-msec=20
// records the same source side by side. Prints the window's CPU time against
// parecord's, and the window's share of one core.
#include "recorder/RecorderWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>

namespace {

constexpr int kSeconds = 20;

class CancelDialog : public SaveFileDialog {
 public:
  std::optional<QString> Ask(QWidget*, const QString&, const QString&) override { return std::nullopt; }
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime + stime of a running child, from /proc/<pid>/stat.
double ChildCpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  // After the name: state is field 3, utime 14 and stime 15 (1-based).
  return (fields.at(11).toDouble() + fields.at(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

QByteArray Tone(double seconds) {
  const int frames = static_cast<int>(seconds * 44100);
  QByteArray bytes(frames * 4, Qt::Uninitialized);
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440.0 * i / 44100));
    std::memcpy(bytes.data() + 4 * i, &v, 2);
    std::memcpy(bytes.data() + 4 * i + 2, &v, 2);
  }
  return bytes;
}

void Pick(RecorderWindow& window, const char16_t* name, int index) {
  auto* box = window.findChild<QComboBox*>(QString::fromUtf16(name));
  box->setCurrentIndex(index);
  emit box->activated(index);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;

  RecorderWindow window(std::make_unique<CancelDialog>());
  window.show();
  Pick(window, u"设备_组合框", 3);  // the stereo mix: virt.monitor becomes the default source
  Pick(window, u"声道_组合框", 1);
  Pick(window, u"采样率_组合框", 3);
  Pick(window, u"采样大小_组合框", 1);

  QProcess player;
  player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                         QStringLiteral("--device=virt"), QStringLiteral("--latency-msec=20")});
  player.write(Tone(kSeconds + 5));
  player.closeWriteChannel();

  QProcess peer;
  peer.start(QStringLiteral("parecord"),
             {QStringLiteral("--latency-msec=20"), QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
              QStringLiteral("--format=s16le"), QStringLiteral("--device=virt.monitor"),
              dir.filePath(QStringLiteral("peer.wav"))});
  if (!player.waitForStarted(5000) || !peer.waitForStarted(5000)) {
    std::fprintf(stderr, "recorder-cpu: pacat or parecord did not start\n");
    return 1;
  }

  double ownStart = 0, peerStart = 0, ownCpu = 0, peerCpu = 0, wall = 0;
  QElapsedTimer clock;
  QTimer::singleShot(500, [&] {
    ownStart = ProcessCpuSeconds();
    peerStart = ChildCpuSeconds(peer.processId());
    clock.start();
    window.findChild<QPushButton*>(QStringLiteral("录制_按钮"))->click();
  });
  QTimer::singleShot(500 + kSeconds * 1000, [&] {
    window.findChild<QPushButton*>(QStringLiteral("停止_按钮"))->click();
    wall = clock.nsecsElapsed() / 1e9;
    ownCpu = ProcessCpuSeconds() - ownStart;
    peerCpu = ChildCpuSeconds(peer.processId()) - peerStart;
    window.close();
  });
  QApplication::exec();
  peer.terminate();
  player.kill();
  peer.waitForFinished(5000);
  player.waitForFinished(5000);

  if (peerCpu <= 0) {
    std::fprintf(stderr, "recorder-cpu: could not read parecord's CPU time\n");
    return 1;
  }
  std::printf("window: %.3f s CPU in %.1f s; parecord: %.3f s CPU\n", ownCpu, wall, peerCpu);
  std::printf("recorder-cpu share: %.2f %% of one core (target <= 3 %%)\n", 100.0 * ownCpu / wall);
  std::printf("recorder-cpu: %.2f x parecord CPU (target <= 5)\n", ownCpu / peerCpu);
  return 0;
}
