// The Recorder window recording 44.1 kHz stereo 16 bits for 20 s from the
// stereo mix with the live display running, while parecord --latency-msec=20
// records the same source side by side. Prints each thread's CPU time and
// wake-ups, the window's CPU time against parecord's, and the window's share
// of one core.
#include "recorder/RecorderWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kSeconds = 20;

class CancelDialog : public SaveFileDialog {
 public:
  std::optional<QString> Ask(QWidget*, const QString&, const QString&) override { return std::nullopt; }
};

// A program run beside the window. Spawned rather than run through QProcess,
// whose pipes and watchers would add their wake-ups to the window's thread.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime + stime from a /proc/.../stat line, whose name field may hold spaces.
double StatCpuSeconds(const QByteArray& line) {
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  // After the name: state is field 3, utime 14 and stime 15 (1-based).
  return (fields.at(11).toDouble() + fields.at(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

double ChildCpuSeconds(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  return StatCpuSeconds(stat.readAll());
}

struct ThreadUsage {
  QByteArray name;
  double cpuSeconds = 0;
  long wakeUps = 0;  // voluntary context switches
};

long VoluntarySwitches(const QString& tid) {
  QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(line.indexOf(':') + 1).trimmed().toLong();
  return 0;
}

// Every thread of this process, by thread id.
std::map<QString, ThreadUsage> ThreadUsages() {
  std::map<QString, ThreadUsage> threads;
  for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    threads[tid] = {line.mid(open + 1, close - open - 1), StatCpuSeconds(line), VoluntarySwitches(tid)};
  }
  return threads;
}

// What each thread used between the two snapshots; idle threads are left out.
void PrintThreadUsage(const std::map<QString, ThreadUsage>& atStart, const std::map<QString, ThreadUsage>& atStop) {
  for (const auto& [tid, thread] : atStop) {
    const auto start = atStart.find(tid);
    const bool old = start != atStart.end();
    const double cpuSeconds = thread.cpuSeconds - (old ? start->second.cpuSeconds : 0);
    const long wakeUps = thread.wakeUps - (old ? start->second.wakeUps : 0);
    if (cpuSeconds > 0)
      std::printf("thread %s (%s): %.2f s CPU, %ld wake-ups\n", thread.name.constData(),
                  tid.toLatin1().constData(), cpuSeconds, wakeUps);
  }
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

  // The player reads its tone from a file, so feeding it costs this process nothing.
  QFile tone(dir.filePath(QStringLiteral("tone.raw")));
  if (!tone.open(QIODevice::WriteOnly) || tone.write(Tone(kSeconds + 5)) < 0 || !tone.flush()) {
    std::fprintf(stderr, "recorder-cpu: could not write the tone\n");
    return 1;
  }
  tone.close();
  ChildProcess player({"pacat", "--playback", "--raw", "--device=virt", "--latency-msec=20",
                       tone.fileName().toStdString()});
  ChildProcess peer({"parecord", "--latency-msec=20", "--rate=44100", "--channels=2", "--format=s16le",
                     "--device=virt.monitor", dir.filePath(QStringLiteral("peer.wav")).toStdString()});
  if (player.Pid() <= 0 || peer.Pid() <= 0) {
    std::fprintf(stderr, "recorder-cpu: pacat or parecord did not start\n");
    return 1;
  }

  double ownStart = 0, peerStart = 0, ownCpu = 0, peerCpu = 0, wall = 0;
  std::map<QString, ThreadUsage> threadsAtStart, threadsAtStop;
  QElapsedTimer clock;
  QTimer::singleShot(500, [&] {
    ownStart = ProcessCpuSeconds();
    peerStart = ChildCpuSeconds(peer.Pid());
    threadsAtStart = ThreadUsages();
    clock.start();
    window.findChild<QPushButton*>(QStringLiteral("录制_按钮"))->click();
  });
  QTimer::singleShot(500 + kSeconds * 1000, [&] {
    window.findChild<QPushButton*>(QStringLiteral("停止_按钮"))->click();
    wall = clock.nsecsElapsed() / 1e9;
    ownCpu = ProcessCpuSeconds() - ownStart;
    peerCpu = ChildCpuSeconds(peer.Pid()) - peerStart;
    threadsAtStop = ThreadUsages();
    window.close();
  });
  QApplication::exec();

  if (peerCpu <= 0) {
    std::fprintf(stderr, "recorder-cpu: could not read parecord's CPU time\n");
    return 1;
  }
  PrintThreadUsage(threadsAtStart, threadsAtStop);
  std::printf("window: %.3f s CPU in %.1f s; parecord: %.3f s CPU\n", ownCpu, wall, peerCpu);
  std::printf("recorder-cpu share: %.2f %% of one core (target <= 3 %%)\n", 100.0 * ownCpu / wall);
  std::printf("recorder-cpu: %.2f x parecord CPU (target <= 5)\n", ownCpu / peerCpu);
  return 0;
}
