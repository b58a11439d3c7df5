// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/CommandLineRecording.h"

#include "capture/WaveRecord.h"
#include "platform/winmm/RecordingSourceChoice.h"
#include "platform/winmm/WaveInObserver.h"
#include "platform/winmm/WaveInStreamName.h"
#include "recorder/DeviceWatch.h"
#include "recorder/DiskSpaceStatus.h"
#include "recorder/DisplayText.h"
#include "recorder/PcmLevel.h"
#include "recorder/RecordingSave.h"
#include "recorder/SoundServerNames.h"
#include "recorder/StartFailureStatus.h"
#include "recorder/TakeSaving.h"
#include "recorder/mixer/MixerRoutines.h"
#include "recorder/mixer/RecordingSourceSelector.h"
#include "recorder/mixer/SourceLineClassifier.h"
#include "wave/CFileError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks at the recording, and the longest a stop or a
// terminal line waits.
constexpr auto kLook = std::chrono::milliseconds(100);
// The back-off of the search for a server that went away, as the window's.
constexpr auto kFirstWait = std::chrono::milliseconds(250);
constexpr auto kLongestWait = std::chrono::milliseconds(4000);

void Say(const QString& text) {
  std::fprintf(stderr, "recorder: %s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

// FILE can be made: it is not there yet, in a folder that is.
bool CheckTarget(const std::string& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) == 0) {
    Say(QCoreApplication::translate("CommandLineRecording", "%1 已存在，不会被替换")
            .arg(QFile::decodeName(file.c_str())));
    return false;
  }
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || ::access(folder.c_str(), W_OK) != 0) {
    Say(QCoreApplication::translate("CommandLineRecording", "无法写入文件夹 %1")
            .arg(QFile::decodeName(folder.c_str())));
    return false;
  }
  return true;
}

// Makes the source --source names the one the recording's stream reads.
bool ChooseSource(const RecordOptions& options) {
  switch (options.source) {
    case RecordOptions::Source::kDefault:
      SetRecordingSourceChoice(std::nullopt);
      return true;
    case RecordOptions::Source::kNamed:
      SetRecordingSourceChoice(RecordingSourceChoice{options.sourceName, ""});
      return true;
    case RecordOptions::Source::kMonitor:
      break;
  }
  // The stereo mix of the mixer: the monitor of the default output.
  HMIXER mixer = OpenMixer();
  const bool chosen = SelectRecordingSource(mixer, kSourceStereoMix);
  const bool answered = !IsNoMixer(mixer);
  CloseMixer(mixer);
  if (!chosen)
    Say(answered ? DisplayText::StatusText(DisplayText::Status::SourceMissing)
                 : StartFailureStatus(WaveRecord::StartFailure::noServer));
  return chosen;
}

// "00:01:23"
QString Elapsed(std::int64_t bytes, std::int64_t bytesPerSecond) {
  const std::int64_t seconds = bytesPerSecond > 0 ? std::max<std::int64_t>(bytes, 0) / bytesPerSecond : 0;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The encoding into a compressed type, here on this thread; on a terminal
// its share done shows on standard error.
class TerminalProgress : public ExportProgress {
 public:
  void Run(QWidget*, const QString& text, const Work& work) override {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    work([&](double done) {
      if (terminal) std::fprintf(stderr, "\r%s %3d%%\033[K", text.toUtf8().constData(), static_cast<int>(done * 100));
      return true;
    });
    if (terminal) std::fputc('\n', stderr);
  }
};

// The recording, the device it runs on, and the watch over that device.
class Recording {
 public:
  explicit Recording(const RecordOptions& options) : m_options(options) {
    // The options take only what the recorder takes (RecordCommandLine).
    static_cast<void>(m_record.SetFormat(options.channels, options.samplesPerSec, options.bitsPerSample));
    m_bytesPerSecond = std::int64_t{options.samplesPerSec} * options.channels * options.bitsPerSample / 8;
  }

  bool Start() {
    m_startedAt = QDateTime::currentDateTime();
    if (!OnNewDevice([this] { return m_record.StartRecording(); })) {
      Say(StartFailureStatus(m_record.GetStartFailure()));
      return false;
    }
    return true;
  }

  // Runs until the duration is recorded, a stop signal comes or the disk is
  // full; false when the recording did not go as asked.
  bool Run(const sigset_t& stops) {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const Clock::time_point started = Clock::now();
    const std::int64_t target = m_options.duration ? m_options.duration->count() * m_bytesPerSecond : -1;
    bool cutOff = false;
    std::int64_t bytes = 0;
    for (;;) {
      // A device that failed tells no position: the last one told stands.
      bytes = std::max(bytes, m_record.GetRecordedBytes());
      if (target >= 0 && bytes >= target) break;
      // A server that does not come back ends the recording at its time.
      if (target >= 0 && cutOff && Clock::now() - started >= *m_options.duration) break;
      if (m_record.IsStoppedForDiskSpace()) {
        Say(QCoreApplication::translate("DiskSpaceStatus", DiskSpaceStatus::kStopped));
        m_ok = false;
        break;
      }
      cutOff = m_watch->HasFailed();
      if (cutOff) GoOnWhenBack();
      if (terminal) ShowProgress(bytes, cutOff);
      // The wait ends at the next look, at the stop signal, or when the
      // duration will have been recorded.
      auto wait = kLook;
      if (target >= 0 && !cutOff)
        wait = std::clamp(std::chrono::milliseconds((target - bytes) * 1000 / m_bytesPerSecond),
                          std::chrono::milliseconds(1), kLook);
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
      const timespec timeout{nanoseconds / 1000000000, nanoseconds % 1000000000};
      if (::sigtimedwait(&stops, nullptr, &timeout) > 0) break;
    }
    if (terminal) std::fputc('\n', stderr);
    // Sound the take lacks is told, whether or not a terminal showed it.
    if (const std::uint64_t lost = LostBytes(); lost > 0) Say(DisplayText::LostAudio(lost, m_bytesPerSecond));
    if (m_watch->HasFailed()) {
      Say(DisplayText::StatusText(DisplayText::Status::Interrupted));
      m_ok = false;
    }
    return m_ok;
  }

  bool Save() {
    if (!m_record.StopRecording()) Say(QCoreApplication::translate("CommandLineRecording", "录音设备没有停止"));
    // FILE was not there at the start: one that came meanwhile is not
    // replaced.
    if (!CheckTarget(m_options.file)) return false;
    TerminalProgress progress;
    try {
      switch (
          TakeSaving::SaveRecording(m_record, m_options.file, m_options.typeIndex, m_startedAt, progress, nullptr)) {
        case TakeSaving::Result::saved:
          return true;
        case TakeSaving::Result::cancelled:
        case TakeSaving::Result::failed:
          break;
      }
      Say(QCoreApplication::translate("RecordingSave", "保存失败"));
    } catch (const CFileError& error) {
      Say(RecordingSave::FailedStatus(error));
    }
    return false;
  }

 private:
  // Opens a device through `open` under a watch of its own.
  template <typename Open>
  bool OnNewDevice(Open open) {
    auto watch = std::make_shared<DeviceWatch>(nullptr, [] {});
    {
      WaveInObserverScope observed(watch);
      WaveInStreamName streamName(SoundServerNames::Recording().toStdString());
      if (!open()) return false;
    }
    if (m_watch) m_lostBefore += m_watch->LostBytes();
    m_watch = std::move(watch);
    return true;
  }

  // The server went away: the take goes on once it is back, after silence
  // for the gap, looked for with a back-off.
  void GoOnWhenBack() {
    const Clock::time_point now = Clock::now();
    if (now < m_nextTry) return;
    if (OnNewDevice([this] { return m_record.ContinueRecording(); })) {
      m_wait = kFirstWait;
      return;
    }
    m_nextTry = now + m_wait;
    m_wait = std::min(m_wait * 2, kLongestWait);
  }

  // Sound lost on every device of the take, and the gaps silence stands in for.
  std::uint64_t LostBytes() const { return m_lostBefore + m_record.GetSilenceBytes() + m_watch->LostBytes(); }

  void ShowProgress(std::int64_t bytes, bool cutOff) {
    QString line = Elapsed(bytes, m_bytesPerSecond);
    if (const std::optional<std::int32_t> peak = m_watch->TakePeak()) m_lastPeak = *peak;
    if (m_lastPeak >= 0) {
      const double dbfs = PcmLevel::Dbfs(m_lastPeak);
      line += dbfs <= PcmLevel::kSilenceDbfs ? QStringLiteral("  -∞ dBFS")
                                             : QStringLiteral("  %1 dBFS").arg(dbfs, 0, 'f', 1);
    }
    const std::uint64_t lost = LostBytes();
    if (cutOff)
      line += QStringLiteral("  ") + DisplayText::StatusText(DisplayText::Status::Interrupted);
    else if (lost > 0)
      line += QStringLiteral("  ") + DisplayText::LostAudio(lost, m_bytesPerSecond);
    // The line is written over: what a longer one left behind is cleared.
    std::fprintf(stderr, "\r%s\033[K", line.toUtf8().constData());
    std::fflush(stderr);
  }

  const RecordOptions& m_options;
  WaveRecord m_record;
  QDateTime m_startedAt;
  std::int64_t m_bytesPerSecond = 0;
  std::shared_ptr<DeviceWatch> m_watch;
  std::uint64_t m_lostBefore = 0;
  std::int32_t m_lastPeak = -1;
  Clock::time_point m_nextTry{};
  std::chrono::milliseconds m_wait = kFirstWait;
  bool m_ok = true;
};

}  // namespace

int RunCommandLineRecording(const RecordOptions& options) {
  // Taken below on this thread, for the whole process: every thread started
  // from here on inherits the block.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  if (!CheckTarget(options.file)) return 1;
  if (!ChooseSource(options)) return 1;
  Recording recording(options);
  if (!recording.Start()) return 1;
  const bool recorded = recording.Run(stops);
  const bool saved = recording.Save();
  return recorded && saved ? 0 : 1;
}
