// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's command line: the options as a table, the durations it
// reads, and `recorder --record` run as a program against the sound server:
// its exit codes, a stop by SIGINT or SIGTERM and by the duration, each of
// which leaves FILE whole, a kill -9 that leaves the take in the recovery
// folder, and the desktop's default input left as it was.
#include "recorder/RecordCommandLine.h"

#include "recorder/SaveTypes.h"

#include "capture/RecoveryFolder.h"
#include "tests/recorder/RecorderTestSupport.h"
#include "tests/support/MediaCommands.h"
#include "tests/support/PrivateStateHome.h"
#include "tests/support/ShellCommand.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using std::chrono::seconds;

struct ParseCase {
  std::vector<const char*> arguments;
  bool ok;
  RecordOptions::Answer answer;
};

bool Parse(const std::vector<const char*>& arguments, RecordOptions& options, std::string& error) {
  std::vector<char*> argv{const_cast<char*>("recorder")};
  for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
  return ParseRecordCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(RecordCommandLine, TakesItsOptionsAndRefusesWhatIsWrong) {
  using Answer = RecordOptions::Answer;
  const ParseCase cases[] = {
      {{}, true, Answer::kWindow},
      {{"-platform", "offscreen"}, true, Answer::kWindow},  // Qt's own
      {{"--help"}, true, Answer::kHelp},
      {{"--record", "x.wav", "--help"}, true, Answer::kHelp},
      {{"--version"}, true, Answer::kVersion},
      {{"--record", "take.wav"}, true, Answer::kRecord},
      {{"--duration", "5"}, false, Answer::kWindow},
      {{"--record"}, false, Answer::kRecord},
      {{"--record", ""}, false, Answer::kRecord},
      {{"--record", "t.wav", "--rate", "9000"}, false, Answer::kRecord},
      {{"--record", "t.wav", "--rate", "44100x"}, false, Answer::kRecord},
      {{"--record", "t.wav", "--bits", "24"}, false, Answer::kRecord},
      {{"--record", "t.wav", "--channels", "3"}, false, Answer::kRecord},
      {{"--record", "t.wav", "--type", "aiff"}, false, Answer::kRecord},
      {{"--record", "t.wav", "--duration", "soon"}, false, Answer::kRecord},
      {{"--record", "t.wav", "--source", ""}, false, Answer::kRecord},
      {{"--record", "t.wav", "extra.wav"}, false, Answer::kRecord},
      {{"--record", "t.wav", "-platform", "offscreen"}, false, Answer::kRecord},
  };
  for (const ParseCase& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments) shown += std::string(" ") + argument;
    RecordOptions options;
    std::string error;
    EXPECT_EQ(Parse(c.arguments, options, error), c.ok) << shown;
    EXPECT_EQ(error.empty(), c.ok) << shown << ": " << error;
    if (c.ok) {
      EXPECT_EQ(options.answer, c.answer) << shown;
    }
  }
}

TEST(RecordCommandLine, ReadsEveryValue) {
  RecordOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--record=take.wav", "--duration=1h30m", "--source", "monitor", "--channels", "2", "--rate",
                     "44100", "--bits=8", "--type", "wav"},
                    options, error))
      << error;
  EXPECT_EQ(options.file, "take.wav");
  EXPECT_EQ(options.duration, seconds(5400));
  EXPECT_EQ(options.source, RecordOptions::Source::kMonitor);
  EXPECT_EQ(options.channels, 2);
  EXPECT_EQ(options.samplesPerSec, 44100);
  EXPECT_EQ(options.bitsPerSample, 8);
  EXPECT_EQ(options.typeIndex, 0);

  ASSERT_TRUE(Parse({"--record", "t.wav", "--source", "alsa_input.usb-mic"}, options, error)) << error;
  EXPECT_EQ(options.source, RecordOptions::Source::kNamed);
  EXPECT_EQ(options.sourceName, "alsa_input.usb-mic");
  EXPECT_EQ(options.duration, std::nullopt) << "until a signal";
  EXPECT_EQ(options.channels, 1) << "the engine's defaults";
  EXPECT_EQ(options.samplesPerSec, 8000);
  EXPECT_EQ(options.bitsPerSample, 16);
  ASSERT_TRUE(Parse({"--record", "t.wav", "--source", "default"}, options, error)) << error;
  EXPECT_EQ(options.source, RecordOptions::Source::kDefault);

  // The type by --type, else by FILE's extension, else WAV.
  for (const auto& [arguments, type] :
       {std::pair{std::vector<const char*>{"--record", "t.flac"}, "flac"},
        std::pair{std::vector<const char*>{"--record", "t.OGG"}, "ogg"},
        std::pair{std::vector<const char*>{"--record", "t.wav", "--type", "opus"}, "opus"},
        std::pair{std::vector<const char*>{"--record", "t.aiff"}, "wav"},
        std::pair{std::vector<const char*>{"--record", "t", "--type=mp3"}, "mp3"}}) {
    ASSERT_TRUE(Parse(arguments, options, error)) << error;
    EXPECT_EQ(options.typeIndex, *SaveTypeIndex(QString::fromLatin1(type))) << type;
  }
}

struct DurationCase {
  const char* text;
  long long seconds;  // 0: refused
};

TEST(RecordCommandLine, ReadsDurations) {
  const DurationCase cases[] = {
      {"90", 90},    {"45s", 45}, {"30m", 1800}, {"1h30m", 5400}, {"1h30m15s", 5415}, {"2h", 7200},
      {"1m30s", 90}, {"", 0},     {"0", 0},      {"0s", 0},       {"1m30h", 0},       {"1h1h", 0},
      {"m", 0},      {"5x", 0},   {"-5", 0},     {"1.5h", 0},     {"30 m", 0},        {"9999999999", 0},
  };
  for (const DurationCase& c : cases) {
    const std::optional<seconds> read = ParseDuration(c.text);
    if (c.seconds == 0) {
      EXPECT_EQ(read, std::nullopt) << c.text;
    } else {
      EXPECT_EQ(read, seconds(c.seconds)) << c.text;
    }
  }
}

// `recorder --record` run as the user runs it, on the test's sound server,
// with a state home of the test's own. The tests that record name the
// monitor: the default input, the pipe source, delivers nothing on
// pulseaudio while no one writes into it.
class RecordCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("TEST_SOUND_SERVER") == nullptr) GTEST_SKIP() << "needs the private sound server (./test)";
    ASSERT_TRUE(dir.isValid());
    m_defaultSource = CommandOutput("pactl get-default-source");
  }
  void TearDown() override { EXPECT_EQ(CommandOutput("pactl get-default-source"), m_defaultSource); }

  // Starts the program; the test's environment, in English.
  void Start(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(RECORDER_PROGRAM), arguments);
    ASSERT_TRUE(process.waitForStarted());
  }
  // Runs it to its end; its exit code, -1 when it did not end by itself.
  int Run(const QStringList& arguments) {
    Start(arguments);
    return Finish();
  }
  int Finish() {
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return -1;
    errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode();
  }
  // Waits for the take's file in the recovery folder to hold sound.
  bool WaitForSound() {
    return QTest::qWaitFor(
        [&] {
          for (const std::string& name : state.Recordings())
            if (std::filesystem::file_size(state.RecordingsFolder() / name) > 44 + 4096) return true;
          return false;
        },
        10000);
  }
  QString Take(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

  PrivateStateHome state;
  QTemporaryDir dir;
  QProcess process;
  QString errors;

 private:
  std::string m_defaultSource;
};

// At its duration the recording stops with FILE whole, as long as asked, in
// the format asked; the default input stays as the user set it.
TEST_F(RecordCommand, StopsAtItsDurationWithFileWhole) {
  const QString file = Take("two.wav");
  ASSERT_EQ(Run({QStringLiteral("--record"), file, QStringLiteral("--duration"), QStringLiteral("2s"),
                 QStringLiteral("--source"), QStringLiteral("monitor"), QStringLiteral("--channels"),
                 QStringLiteral("2"), QStringLiteral("--rate"), QStringLiteral("22050")}),
            0)
      << errors.toStdString();
  const QByteArray data = WavData(file, 2, 22050, 16);
  EXPECT_GE(data.size(), 2 * 88200);
  EXPECT_LE(data.size(), 2 * 88200 + 88200 / 5) << "stopped within a fifth of a second of its time";
  EXPECT_TRUE(state.Recordings().empty()) << "the take went to FILE";
}

struct SignalCase {
  const char* name;
  int signal;
};

// A FILE of a compressed type's extension is saved as that type, whole.
TEST_F(RecordCommand, SavesTheTypeOfFilesExtension) {
  const QString file = Take("take.flac");
  ASSERT_EQ(Run({QStringLiteral("--record"), file, QStringLiteral("--duration"), QStringLiteral("1"),
                 QStringLiteral("--source"), QStringLiteral("monitor")}),
            0)
      << errors.toStdString();
  const std::string path = QFile::encodeName(file).toStdString();
  EXPECT_EQ(Probe(path, "stream", "codec_name"), "flac");
  EXPECT_GE(std::atof(Probe(path, "format", "duration").c_str()), 1.0);
  EXPECT_TRUE(state.Recordings().empty());
}

// Ctrl-C and SIGTERM stop the recording, and FILE holds all of it.
TEST_F(RecordCommand, ASignalStopsItWithFileWhole) {
  for (const SignalCase c : {SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM}}) {
    SCOPED_TRACE(c.name);
    const QString file = Take(c.name);
    Start({QStringLiteral("--record"), file, QStringLiteral("--source"), QStringLiteral("monitor")});
    ASSERT_TRUE(WaitForSound());
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), c.signal), 0);
    ASSERT_EQ(Finish(), 0) << errors.toStdString();
    EXPECT_GT(WavData(file, 1, 8000, 16).size(), 4096);
    EXPECT_TRUE(state.Recordings().empty());
  }
}

// A kill -9 leaves the take in the recovery folder, for the window to offer.
TEST_F(RecordCommand, AKillLeavesTheTakeInTheRecoveryFolder) {
  Start({QStringLiteral("--record"), Take("killed.wav"), QStringLiteral("--source"), QStringLiteral("monitor")});
  ASSERT_TRUE(WaitForSound());
  process.kill();
  ASSERT_TRUE(process.waitForFinished());
  const auto left = RecoveryFolder::FindLeftRecordings();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_GT(left[0]->GetDataSize(), 4096u);
  EXPECT_FALSE(QFile::exists(Take("killed.wav")));
}

struct FailureCase {
  const char* what;
  QStringList arguments;  // FILE is appended
  int status;
  const char* said;  // part of what standard error says
};

// 2 for a wrong option and 1 for a recording or save that fails, each with
// its reason; neither records anything nor touches an existing file.
TEST_F(RecordCommand, FailsWithItsReasonAndStatus) {
  QFile existing(Take("there.wav"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("kept");
  existing.close();
  const FailureCase cases[] = {
      {"a wrong rate", {QStringLiteral("--rate"), QStringLiteral("9000"), QStringLiteral("--record")}, 2, "--rate"},
      {"an unknown option", {QStringLiteral("--loud"), QStringLiteral("--record")}, 2, "--loud"},
      {"a file that exists", {QStringLiteral("--record")}, 1, "not replaced"},
      {"a source that is not there",
       {QStringLiteral("--source"), QStringLiteral("no_such_source"), QStringLiteral("--record")},
       1,
       "Source not available"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file =
        QString::fromUtf8(c.what) == QStringLiteral("a file that exists") ? existing.fileName() : Take(c.what);
    EXPECT_EQ(Run(c.arguments + QStringList{file, QStringLiteral("--duration"), QStringLiteral("1")}), c.status);
    EXPECT_TRUE(errors.contains(QString::fromUtf8(c.said))) << errors.toStdString();
    EXPECT_TRUE(state.Recordings().empty());
    if (file != existing.fileName()) {
      EXPECT_FALSE(QFile::exists(file));
    }
  }
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), QByteArray("kept"));

  // No server at all: the reason says so.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("none")));
  environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(RECORDER_PROGRAM),
                {QStringLiteral("--record"), Take("nothing.wav"), QStringLiteral("--duration"), QStringLiteral("1")});
  ASSERT_TRUE(process.waitForStarted());
  EXPECT_EQ(Finish(), 1);
  EXPECT_TRUE(errors.contains(QStringLiteral("no sound server"))) << errors.toStdString();
  EXPECT_FALSE(QFile::exists(Take("nothing.wav")));
}

}  // namespace
