// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window over real sound servers, beyond the form: the probe
// corked while nothing records, the sliders following a volume changed with
// pactl, a microphone that is not there, a server that dies under a running
// recording and another that comes in its place, and a server that starts
// after the window.
#include "recorder/RecorderWindow.h"

#include "recorder/DisplayText.h"
#include "recorder/SoundServerNames.h"
#include "tests/recorder/RecorderTestSupport.h"
#include "tests/support/PrivateStateHome.h"
#include "tests/winmm/WaveInServerTools.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

QString Status(RecorderWindow& window) { return Find<QLabel>(window, "提示标签")->text(); }

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

std::string DefaultSource() { return Trimmed(CommandOutput("pactl get-default-source")); }

// A record stream on the server, as `pactl list source-outputs` lists it.
struct ServerStream {
  std::string name;    // media.name
  std::string source;  // the source it reads, by the server's name
  bool corked = false;
};

std::vector<ServerStream> ServerStreams() {
  std::map<std::string, std::string> sourceNames;
  std::istringstream sources(CommandOutput("pactl list short sources"));
  for (std::string index, name, rest; sources >> index >> name && std::getline(sources, rest);)
    sourceNames[index] = name;
  std::vector<ServerStream> streams;
  std::istringstream outputs(CommandOutput("pactl list source-outputs"));
  const std::string nameKey = "media.name = \"";
  for (std::string line; std::getline(outputs, line);) {
    const std::size_t text = line.find_first_not_of(" \t");
    if (text == std::string::npos) continue;
    line.erase(0, text);
    if (line.rfind("Source Output #", 0) == 0) streams.emplace_back();
    if (streams.empty()) continue;
    if (line.rfind("Source: ", 0) == 0) streams.back().source = sourceNames[line.substr(8)];
    if (line == "Corked: yes") streams.back().corked = true;
    if (line.rfind(nameKey, 0) == 0)
      streams.back().name = line.substr(nameKey.size(), line.size() - nameKey.size() - 1);
  }
  return streams;
}

// The source that the record stream named `stream` reads; empty when there
// is no such stream.
std::string SourceOfStream(const std::string& stream) {
  for (const ServerStream& found : ServerStreams())
    if (found.name == stream) return found.source;
  return {};
}

// Each record stream of the recorder by its role, and whether it runs:
// "level running, waveform corked".
std::string StreamStates() {
  const std::map<std::string, std::string> roles = {{SoundServerNames::Recording().toStdString(), "recording"},
                                                    {SoundServerNames::Waveform().toStdString(), "waveform"},
                                                    {SoundServerNames::Level().toStdString(), "level"}};
  std::map<std::string, std::string> states;
  for (const ServerStream& stream : ServerStreams())
    if (auto role = roles.find(stream.name); role != roles.end())
      states[role->second] = stream.corked ? "corked" : "running";
  std::string text;
  for (const auto& [role, state] : states) text += (text.empty() ? "" : ", ") + role + " " + state;
  return text;
}

// Runs the window on a sound server that several tests share. SetUp notes the default source and
// sets both volumes to 100%; TearDown sets the volumes and the default source back, so that a pick
// or a volume of one test does not reach the next.
class RecorderOnTheSharedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("TEST_SOUND_SERVER") == nullptr) GTEST_SKIP() << "needs the private sound server (./test)";
    // pactl ends its line with a newline, which has to go before the name is put into a command in
    // TearDown.
    m_defaultSource = CommandOutput("pactl get-default-source");
    while (!m_defaultSource.empty() && m_defaultSource.back() == '\n') m_defaultSource.pop_back();
    ResetVolumes();
  }
  // The window's start-up picks the stereo mix; the next tests find the
  // server as this one did.
  void TearDown() override {
    ResetVolumes();
    if (!m_defaultSource.empty()) RunCommand("pactl set-default-source " + m_defaultSource);
  }

  // A recording one test leaves is not offered to the next one's window.
  PrivateStateHome state;

 private:
  static void ResetVolumes() {
    for (const char* source : {"pipe", "virt.monitor"})
      RunCommand(std::string("pactl set-source-volume ") + source + " 100%");
  }
  std::string m_defaultSource;
};

TEST_F(RecorderOnTheSharedServer, TheProbeIsCorkedWhileNothingRecords) {
  auto dialog = std::make_unique<QueuedSaveDialog>();
  RecorderWindow window(std::move(dialog));
  ASSERT_TRUE(window.Probe().IsMonitorOpen());
  EXPECT_EQ(StreamStates(), "level running, waveform corked") << "the idle window only meters its source";
  Click(window, "录制_按钮");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() > 0; }, 5000));
  EXPECT_EQ(StreamStates(), "recording running, waveform running") << "the meter shows the recording's level";
  Click(window, "暂停_按钮");
  EXPECT_EQ(StreamStates(), "recording corked, waveform corked");
  Click(window, "继续_按钮");
  EXPECT_EQ(StreamStates(), "recording running, waveform running");
  Click(window, "停止_按钮");
  EXPECT_EQ(StreamStates(), "level running, recording corked, waveform corked");
}

TEST_F(RecorderOnTheSharedServer, TheSlidersFollowAVolumeChangedWithPactl) {
  RecorderWindow window(std::make_unique<QueuedSaveDialog>());
  auto* microphone = Find<QSlider>(window, "滑块条1");
  auto* stereoMix = Find<QSlider>(window, "滑块条2");
  ASSERT_EQ(microphone->value(), 255);
  ASSERT_EQ(stereoMix->value(), 255);
  // 30 % is 19661 of 65535 (the server rounds its own scale), slider 76.
  ASSERT_EQ(RunCommand("pactl set-source-volume pipe 30%"), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return microphone->value() == 76; }, 5000)) << microphone->value();
  ASSERT_EQ(RunCommand("pactl set-source-volume virt.monitor 50%"), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return stereoMix->value() == 127; }, 5000)) << stereoMix->value();
  EXPECT_EQ(microphone->value(), 76);
}

// A window on a server of the test's own, made after the environment points
// at it.
class RecorderOnItsOwnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v pulseaudio") != 0) GTEST_SKIP() << "no pulseaudio to start";
    ASSERT_TRUE(dir.isValid());
  }

  PrivateStateHome state;
  // Set once a server's directory is known and before the window is made. As a fixture member it
  // outlives the windows and servers that the tests hold as locals.
  std::optional<ServerEnvironment> environment;
  QTemporaryDir dir;
};

TEST_F(RecorderOnItsOwnServer, AMicrophoneThatIsNotThereIsReportedAndNothingRecords) {
  OwnSoundServer server;
  ASSERT_TRUE(server.Started());
  environment.emplace(server.Dir());
  ASSERT_EQ(RunCommand("pactl unload-module module-pipe-source"), 0);
  RecorderWindow window(std::make_unique<QueuedSaveDialog>());
  Pick(window, "设备_组合框", 0);
  EXPECT_EQ(Status(window), QStringLiteral("所选录音源不可用"));
  Click(window, "录制_按钮");
  EXPECT_EQ(Status(window), QStringLiteral("所选录音源不可用"));
  EXPECT_FALSE(window.Recorder().IsRecording());
  EXPECT_EQ(SourceOfStream(SoundServerNames::Recording().toStdString()), "") << "no recording from another input";
  EXPECT_FALSE(Find<QPushButton>(window, "停止_按钮")->isEnabled());
}

// A server killed under a recording is reported; the one that comes in its
// place is used, and the take goes on into the same file, after silence as
// long as the time between the loss and the new start (bounded by the
// test's own clock readings around both), reported as lost sound.
TEST_F(RecorderOnItsOwnServer, AServerKilledUnderARecordingIsReportedAndTheTakeGoesOnOnTheNext) {
  using Clock = std::chrono::steady_clock;
  const QString path = dir.filePath(QStringLiteral("cut.wav"));
  auto dialog = std::make_unique<QueuedSaveDialog>();
  QueuedSaveDialog& answers = *dialog;
  OwnSoundServer first;
  ASSERT_TRUE(first.Started());
  environment.emplace(first.Dir());
  RecorderWindow window(std::move(dialog));
  Pick(window, "设备_组合框", 3);
  Click(window, "录制_按钮");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() >= 16000; }, 5000));
  window.TimeTimer().Tick();
  EXPECT_EQ(Status(window), QStringLiteral("正在录制..."));

  const Clock::time_point beforeLoss = Clock::now();
  ASSERT_TRUE(first.Kill());
  const Clock::time_point afterLoss = Clock::now();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Status(window) == QStringLiteral("录音已中断"); }, 5000));
  EXPECT_FALSE(window.TimeTimer().IsRunning());
  EXPECT_TRUE(window.Reconnect().IsRunning());
  const std::int64_t beforeTheGap = window.Recorder().GetRecordedBytes();

  OwnSoundServer second;
  ASSERT_TRUE(second.Started());
  const Clock::time_point secondStarted = Clock::now();
  environment.reset();
  environment.emplace(second.Dir());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Reconnect().IsRunning(); }, 15000));
  const Clock::time_point afterContinue = Clock::now();
  EXPECT_TRUE(window.Probe().IsMonitorOpen());
  EXPECT_TRUE(window.TimeTimer().IsRunning()) << "the take goes on";
  EXPECT_EQ(Find<QSlider>(window, "滑块条2")->maximum(), 255) << "the sliders come from the new server's mixer";
  EXPECT_EQ(CommandOutput("pactl get-default-source"), "pipe\n") << "the new server's default is left alone";

  const auto bytesOf = [](Clock::duration span) {
    return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) * 16;
  };
  const auto silence = static_cast<std::int64_t>(window.Recorder().GetSilenceBytes());
  EXPECT_GE(silence, bytesOf(secondStarted - afterLoss) - 2);
  EXPECT_LE(silence, bytesOf(afterContinue - beforeLoss) + 16);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() >= beforeTheGap + silence + 8000; }, 5000));
  window.TimeTimer().Tick();
  EXPECT_EQ(Status(window), DisplayText::LostAudio(static_cast<std::uint64_t>(silence), 16000));

  // One take: what the first server gave, the gap, what the second gave.
  answers.answers.push_back(path);
  Click(window, "停止_按钮");
  EXPECT_EQ(Status(window), QStringLiteral("完成录制..."));
  EXPECT_GE(WavData(path, 1, 8000, 16).size(), beforeTheGap + silence + 8000);

  // And the window records anew from the new server.
  Click(window, "录制_按钮");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() >= 16000; }, 5000));
  window.TimeTimer().Tick();
  EXPECT_EQ(Status(window), QStringLiteral("正在录制..."));
  EXPECT_TRUE(window.WaveformTimer().IsRunning());
}

struct SourceStep {
  const char* what;
  int item;                 // the pick of 设备_组合框; -1 for none
  const char* setDefault;   // the user's own change of the default, or null
  bool reconnect;           // the server is killed and another comes in its place
  const char* probeSource;  // where the waveform's stream records from
};

// The desktop's default input belongs to the user: the recorder leaves it
// as it found it through start-up, every pick and a reconnect, and its
// streams record from the program's own pick ("默认": the desktop's default,
// followed as the user changes it). A pick of a source the server does not
// have leaves the streams where they were.
TEST_F(RecorderOnItsOwnServer, TheDefaultInputIsLeftAloneThroughStartChoiceAndReconnect) {
  const SourceStep steps[] = {
      {"start-up picks the stereo mix", -1, nullptr, false, "virt.monitor"},
      {"the microphone", 0, nullptr, false, "pipe"},
      {"no mono mix", 1, nullptr, false, "pipe"},
      {"no CD player", 2, nullptr, false, "pipe"},
      {"the stereo mix", 3, nullptr, false, "virt.monitor"},
      {"no line input", 4, nullptr, false, "virt.monitor"},
      {"the desktop's default", 5, nullptr, false, "pipe"},
      {"the user's new default, followed", -1, "virt.monitor", false, "virt.monitor"},
      {"the user's default again", -1, "pipe", false, "pipe"},
      {"the stereo mix again", 3, nullptr, false, "virt.monitor"},
      {"a server in the place of the first", -1, nullptr, true, "virt.monitor"},
  };
  std::optional<OwnSoundServer> server(std::in_place);
  ASSERT_TRUE(server->Started());
  environment.emplace(server->Dir());
  const std::string waveform = SoundServerNames::Waveform().toStdString();
  std::string expectedDefault = "pipe";
  RecorderWindow window(std::make_unique<QueuedSaveDialog>());
  for (const SourceStep& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.item >= 0) Pick(window, "设备_组合框", step.item);
    if (step.setDefault != nullptr) {
      ASSERT_EQ(SetDefaultSource(server->Dir(), step.setDefault), 0);
      expectedDefault = step.setDefault;
    }
    if (step.reconnect) {
      ASSERT_TRUE(server->Kill());
      ASSERT_TRUE(QTest::qWaitFor([&] { return window.Reconnect().IsRunning(); }, 5000));
      environment.reset();
      server.emplace();
      ASSERT_TRUE(server->Started());
      environment.emplace(server->Dir());
      expectedDefault = "pipe";
      ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Reconnect().IsRunning(); }, 15000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return SourceOfStream(waveform) == step.probeSource; }, 5000))
        << SourceOfStream(waveform);
    EXPECT_EQ(DefaultSource(), expectedDefault);
  }
  // A recording records from the pick too.
  Click(window, "录制_按钮");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() > 0; }, 5000));
  EXPECT_EQ(SourceOfStream(SoundServerNames::Recording().toStdString()), "virt.monitor");
  EXPECT_EQ(DefaultSource(), "pipe");
}

TEST_F(RecorderOnItsOwnServer, AServerThatStartsAfterTheWindowBringsItToLife) {
  OwnSoundServer server(OwnSoundServer::Starting::Later);
  environment.emplace(server.Dir());
  RecorderWindow window(std::make_unique<QueuedSaveDialog>());
  EXPECT_FALSE(window.Probe().IsMonitorOpen());
  EXPECT_EQ(window.MixerHandle(), nullptr);
  ASSERT_TRUE(window.Reconnect().IsRunning());

  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Reconnect().IsRunning(); }, 15000));
  EXPECT_TRUE(window.Probe().IsMonitorOpen());
  EXPECT_NE(window.MixerHandle(), nullptr);
  Click(window, "录制_按钮");
  ASSERT_TRUE(window.TimeTimer().IsRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() >= 16000; }, 5000));
  window.TimeTimer().Tick();
  EXPECT_EQ(Status(window), QStringLiteral("正在录制..."));
  EXPECT_NE(Find<QLabel>(window, "位置_标签")->text(), QStringLiteral("位置:")) << "the count runs";
}

}  // namespace
