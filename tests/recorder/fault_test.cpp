// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's window when the world fails under it: the sound server dies
// in the middle of a recording, and the folder a recording is saved into
// fills up.
#include "recorder/RecorderWindow.h"

#include "platform/posix/UniqueFd.h"
#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimMixerBackend.h"
#include "platform/winmm/sim/SimWaveInBackend.h"
#include "recorder/DisplayText.h"
#include "tests/recorder/RecorderTestSupport.h"
#include "tests/support/MediaCommands.h"
#include "tests/support/PrivateStateHome.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/WaitUntil.h"
#include "tests/winmm/WaveInServerTools.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

QString Status(RecorderWindow& window) { return Find<QLabel>(window, "提示标签")->text(); }

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The longest run of pipe-signal frames (s16le stereo: left the frame
// counter, right the marker) whose counter goes up by one from frame to frame.
std::size_t LongestPipeRun(const QByteArray& data) {
  const std::size_t frames = static_cast<std::size_t>(data.size()) / 4;
  auto sample = [&](std::size_t frame, int channel) {
    std::int16_t v;
    std::memcpy(&v, data.constData() + 4 * frame + 2 * channel, 2);
    return v;
  };
  std::size_t longest = 0, run = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    if (sample(i, 1) != PipeWriter::kPipeMarker) {
      run = 0;
    } else if (run > 0 &&
               static_cast<std::uint16_t>(sample(i, 0)) == static_cast<std::uint16_t>(sample(i - 1, 0) + 1)) {
      ++run;
    } else {
      run = 1;
    }
    longest = std::max(longest, run);
  }
  return longest;
}

// The recorder over a sound server of the test's own, which the test may
// kill, and a state home of the test's own.
class RecorderFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v pulseaudio") != 0) GTEST_SKIP() << "no pulseaudio to start";
    server.emplace();
    ASSERT_TRUE(server->Started());
    // The components connect as a window is made: after the environment.
    environment.emplace(server->Dir());
  }

  PrivateStateHome state;
  std::optional<OwnSoundServer> server;
  std::optional<ServerEnvironment> environment;
};

TEST_F(RecorderFaults, ServerKilledWhileRecordingKeepsWhatWasCapturedForTheSave) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("before-the-kill.wav"));
  std::deque<QString> answers{path};
  {
    RecorderWindow window(std::make_unique<QueuedSaveDialog>(answers));
    ASSERT_NE(window.MixerHandle(), nullptr);
    window.show();
    // The microphone is the pipe source; its own format, so the signal
    // reaches the file sample for sample.
    Pick(window, "设备_组合框", 0);
    Pick(window, "声道_组合框", 1);
    Pick(window, "采样率_组合框", 3);
    Pick(window, "采样大小_组合框", 1);
    constexpr std::int32_t kBytesPerSecond = 44100 * 4;

    std::int64_t before = 0;
    {
      PipeWriter writer(server->Dir() + "/pipe", 20 * 44100);
      Click(window, "录制_按钮");
      // Between the return of a buffer and its re-queue the engine is not
      // capturing; what waited in the pipe fills the first ones at once.
      ASSERT_TRUE(QTest::qWaitFor([&] { return window.Recorder().IsRecording(); }, 5000));
      // A second of the signal, plus the two buffers still with the device.
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() >= kBytesPerSecond + 8192; }, 15000));
      EXPECT_EQ(Status(window), QStringLiteral("正在录制..."));
      before = window.Recorder().GetRecordedBytes();
    }
    ASSERT_TRUE(server->Kill());
    // The window's loop runs on while the components hear of the loss; its
    // own timers tick meanwhile. Nothing below depends on how long this is.
    QTest::qWait(300);

    // Still up, and the display holds at what was recorded.
    EXPECT_TRUE(window.isVisible());
    window.TimeTimer().Tick();
    window.WaveformTimer().Tick();
    const std::int64_t recorded = window.Recorder().GetRecordedBytes();
    EXPECT_GE(recorded, before);
    EXPECT_EQ(window.windowTitle(), DisplayText::RecordingCaption(recorded, kBytesPerSecond));
    // The mixer's handlers on a server that is gone.
    Pick(window, "设备_组合框", 3);
    QTest::keyClick(Find<QSlider>(window, "滑块条1"), Qt::Key_Right);

    Click(window, "停止_按钮");
    EXPECT_TRUE(answers.empty()) << "Stop offered the dialog";
    EXPECT_EQ(Status(window), QStringLiteral("完成录制..."));
    EXPECT_TRUE(Find<QComboBox>(window, "声道_组合框")->isEnabled());

    const QByteArray data = WavData(path, 2, 44100, 16);
    EXPECT_GE(data.size(), before) << "every byte captured before the kill is in the file";
    EXPECT_GE(LongestPipeRun(data), 44100u / 2) << "the pipe's signal, unbroken";

    // A Record on the dead server fails and says why.
    Click(window, "录制_按钮");
    EXPECT_EQ(Status(window), QStringLiteral("无法开始录音: 没有声音服务器"));
  }
}

// Remembers what the question about left recordings asked, and answers
// with `answer`.
class CountingQuestion : public RecoveryQuestion {
 public:
  CountingQuestion(QStringList& asked, Answer answer) : m_asked(asked), m_answer(answer) {}
  Answer Ask(QWidget*, const QString& text) override {
    m_asked << text;
    return m_answer;
  }

 private:
  QStringList& m_asked;
  Answer m_answer;
};

// The recording child (tests/recorder/record_child.cpp), started with this
// process's environment; killed and waited for when still running at the end.
class RecordingChild {
 public:
  RecordingChild() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    m_output = UniqueFd(out[0]);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(RECORD_CHILD), nullptr};
    if (::posix_spawn(&m_pid, RECORD_CHILD, &actions, nullptr, argv, environ) != 0) m_pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
  }
  ~RecordingChild() { Kill(); }
  RecordingChild(const RecordingChild&) = delete;
  RecordingChild& operator=(const RecordingChild&) = delete;

  // True once the child said it records; false when it ended instead.
  bool Started() {
    if (m_pid <= 0) return false;
    char word[16] = {};
    ssize_t got;
    do got = ::read(m_output.Get(), word, sizeof word - 1);
    while (got < 0 && errno == EINTR);
    return got > 0 && std::string(word).rfind("recording", 0) == 0;
  }
  // SIGKILL, as a crash or the out-of-memory killer ends it, and waits.
  bool Kill() {
    if (m_pid <= 0) return false;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    const bool killed = ::waitpid(m_pid, &status, 0) == m_pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    m_pid = -1;
    return killed;
  }

 private:
  pid_t m_pid = -1;
  UniqueFd m_output;
};

TEST_F(RecorderFaults, ARecordingKilledAfterFiveSecondsIsInItsRecoveryFileAndOfferedAtTheNextStart) {
  ASSERT_EQ(RunCommand("pactl set-default-source pipe"), 0);
  RecordingChild child;
  QStringList asked;
  {
    // Stopped before the kill: a pipe that nothing records blocks its writer.
    PipeWriter writer(server->Dir() + "/pipe", 30 * 44100);
    ASSERT_TRUE(child.Started());
    // Five seconds of the signal in the child's recording file, which it
    // writes as the sound arrives (44100 Hz stereo 16 bits).
    constexpr std::uintmax_t kFiveSeconds = 5 * 44100 * 4;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::vector<std::string> names = state.Recordings();
          std::error_code error;
          return names.size() == 1 &&
                 std::filesystem::file_size(state.RecordingsFolder() / names[0], error) >= 44 + kFiveSeconds;
        },
        std::chrono::seconds(30)));
    // A recorder started meanwhile leaves the running recording alone.
    std::deque<QString> none;
    RecorderWindow beside(std::make_unique<QueuedSaveDialog>(none),
                          std::make_unique<CountingQuestion>(asked, RecoveryQuestion::Answer::discard));
    EXPECT_TRUE(asked.isEmpty());
  }
  ASSERT_TRUE(child.Kill());

  // What the kill left: a WAV file that plain readers take, and that holds
  // more than four seconds of the pipe's signal, unbroken.
  const std::vector<std::string> left = state.Recordings();
  ASSERT_EQ(left.size(), 1u);
  const std::string file = (state.RecordingsFolder() / left[0]).string();
  std::string frames;
  ASSERT_TRUE(RunProgramForOutput(
      {"python3", "-c", "import sys, wave; print(wave.open(sys.argv[1]).getnframes())", file}, frames));
  EXPECT_GE(std::stoll(frames), 3 * 44100) << "all but about the last second, by the header alone";
  const QByteArray data = ReadAll(QString::fromStdString(file)).mid(44);
  EXPECT_GE(LongestPipeRun(data), 4u * 44100);

  // The next start offers it, and its save holds it all.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString saved = dir.filePath(QStringLiteral("recovered.wav"));
  std::deque<QString> answers{saved};
  {
    RecorderWindow next(std::make_unique<QueuedSaveDialog>(answers),
                        std::make_unique<CountingQuestion>(asked, RecoveryQuestion::Answer::save));
  }
  ASSERT_EQ(asked.size(), 1);
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("^发现未保存的录音 \\((\\d+) 秒\\)，是否保存\\?$")).match(asked[0]);
  ASSERT_TRUE(match.hasMatch()) << asked[0].toStdString();
  EXPECT_GE(match.captured(1).toInt(), 4);
  EXPECT_GE(LongestPipeRun(WavData(saved, 2, 44100, 16)), 4u * 44100);
  EXPECT_TRUE(state.Recordings().empty());
}

class RecorderFullFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(elsewhere.isValid());
    window = std::make_unique<RecorderWindow>(std::make_unique<QueuedSaveDialog>(answers));
  }

  // Records kFrames of the sim signal, saves into `full` (which cannot take
  // it), then into a folder with room.
  void SaveIntoFullThenElsewhere(const QString& full) {
    answers.push_back(full);
    Click(*window, "录制_按钮");
    for (int frames = 0; frames < kFrames; frames += 500) wave->AdvanceFrames(500);
    Click(*window, "停止_按钮");
    EXPECT_EQ(Status(*window), QStringLiteral("保存失败: 磁盘已满 ") + full);
    EXPECT_TRUE(Find<QComboBox>(*window, "声道_组合框")->isEnabled());

    const QString good = elsewhere.filePath(QStringLiteral("take.wav"));
    answers.push_back(good);
    Click(*window, "停止_按钮");
    EXPECT_EQ(Status(*window), QStringLiteral("完成录制..."));
    const QByteArray data = WavData(good, 1, 8000, 16);
    ASSERT_EQ(data.size(), 2 * kFrames) << "the whole recording";
    for (int frame = 0; frame < kFrames; frame += 1009)
      EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<const BYTE*>(data.constData()) + 2 * frame, 2),
                static_cast<std::uint32_t>(frame));
  }

  // 8 s at the default 8000 Hz mono 16 bits: 128000 bytes.
  static constexpr int kFrames = 64000;
  PrivateStateHome state;
  std::shared_ptr<SimWaveInBackend> wave = std::make_shared<SimWaveInBackend>(1, SimClock::Virtual);
  ScopedWaveInBackend waveScope{wave};
  std::shared_ptr<SimMixerBackend> mixer = std::make_shared<SimMixerBackend>(
      SimWaveInMixer({SimSourceLine(1, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 30000)}));
  ScopedMixerBackend mixerScope{mixer};
  QTemporaryDir elsewhere;
  std::deque<QString> answers;
  std::unique_ptr<RecorderWindow> window;
};

TEST_F(RecorderFullFolder, SmallTmpfsKeepsTheOldFileAndLeavesNothingBehind) {
  // Room for the old file and a part of the recording, not for all of it.
  SmallTmpfs folder(64 * 1024);
  if (!folder.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
  const QString path = QString::fromStdString(folder.Path("take.wav"));
  const QByteArray old(20000, 'o');
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(old), old.size());
  }
  SaveIntoFullThenElsewhere(path);
  EXPECT_EQ(ReadAll(path), old) << "the file of that name is unchanged";
  const QStringList left = QDir(QString::fromStdString(folder.Root().string()))
                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  EXPECT_EQ(left, QStringList{QStringLiteral("take.wav")}) << "no partial or temporary file";
}

TEST_F(RecorderFullFolder, DevFullIsReportedAndTheRecordingStays) {
  if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
  SaveIntoFullThenElsewhere(QStringLiteral("/dev/full"));
  EXPECT_EQ(QDir(QStringLiteral("/dev")).entryList({QStringLiteral(".full*")}, QDir::AllEntries | QDir::Hidden),
            QStringList())
      << "nothing left beside the device";
}

}  // namespace
