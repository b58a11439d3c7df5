// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's recording flow: Record at once or after the delay,
// Pause and Continue, Stop with the save dialog and every way a save ends,
// a failed start, and closing while recording.
#include "tests/recorder/RecorderWindowFixture.h"

#include "platform/winmm/sim/SimWaveInBackend.h"
#include "recorder/DisplayText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Drives recordings by clicking the window's buttons, advancing the simulated device and firing
// timers through Tick(), so that the tests need not wait for real time. The usual path is to queue
// an answer for the save dialog, click Record, advance some frames and click Stop, then read the
// file and the status label. The answer must be queued before Stop, which is what asks for it;
// nullopt stands for a cancelled dialog. The simulated samples carry their frame number, so a
// saved file can be checked for content as well as length.
TEST_F(RecorderWindowTest, RecordWithoutDelayStartsAtOnce) {
  Click("录制_按钮");
  ExpectRecordingState();
  EXPECT_EQ(wave->OpenDeviceCount(), 2u);  // the probe's and the recorder's
}

TEST_F(RecorderWindowTest, DelayCountsDownAndStartsOnTheLastTick) {
  QTest::keyClicks(DelayBox(), QStringLiteral("2"));
  EXPECT_EQ(Label("延时_标签")->text(), QStringLiteral("延迟2秒进行操作(&T)"));
  Click("录制_按钮");
  EXPECT_FALSE(DelayBox()->isEnabled());
  EXPECT_EQ(window->DelayTimer().Period(), 1000);
  EXPECT_FALSE(window->Recorder().IsRecording());
  EXPECT_FALSE(Combo("声道_组合框")->isEnabled());
  EXPECT_TRUE(Button("停止_按钮")->isEnabled());
  EXPECT_FALSE(window->TimeTimer().IsRunning());

  window->DelayTimer().Tick();
  EXPECT_EQ(DelayBox()->text(), QStringLiteral("1"));
  EXPECT_EQ(Label("延时_标签")->text(), QStringLiteral("延迟1秒进行操作(&T)"));
  EXPECT_FALSE(window->Recorder().IsRecording());
  EXPECT_FALSE(DelayBox()->isEnabled());

  window->DelayTimer().Tick();
  EXPECT_EQ(DelayBox()->text(), QStringLiteral("0"));
  EXPECT_EQ(Label("延时_标签")->text(), QStringLiteral("延迟0秒进行操作(&T)"));
  ExpectRecordingState();
}

TEST_F(RecorderWindowTest, DelayThatIsNoPositiveNumberStartsAtOnce) {
  for (const char* text : {"0", "-3", "abc", " -1x"}) {
    // A fresh window for each text, since the click leaves the previous one recording.
    MakeWindow();
    DelayBox()->setText(QString::fromUtf8(text));
    Click("录制_按钮");
    SCOPED_TRACE(text);
    ExpectRecordingState();
    // No countdown ran, so nothing has rewritten what the user typed.
    EXPECT_EQ(DelayBox()->text(), QString::fromUtf8(text));
  }
}

TEST_F(RecorderWindowTest, DelayReadsTheLeadingNumber) {
  // The leading space is skipped and reading stops at the "s", which gives 2. The first tick then
  // writes back the plain number, and the suffix is gone.
  DelayBox()->setText(QStringLiteral(" 2s"));
  Click("录制_按钮");
  EXPECT_EQ(window->DelayTimer().Period(), 1000);
  window->DelayTimer().Tick();
  EXPECT_EQ(DelayBox()->text(), QStringLiteral("1"));
  window->DelayTimer().Tick();
  ExpectRecordingState();
}

TEST_F(RecorderWindowTest, PauseHoldsTheCountAndContinueGoesOn) {
  Click("录制_按钮");
  Advance(200);
  Click("暂停_按钮");
  EXPECT_FALSE(window->TimeTimer().IsRunning());
  EXPECT_FALSE(window->WaveformTimer().IsRunning());
  const std::int64_t paused = window->Recorder().GetRecordedBytes();
  EXPECT_GT(paused, 0);
  Advance(200);
  EXPECT_EQ(window->Recorder().GetRecordedBytes(), paused);

  Click("继续_按钮");
  EXPECT_EQ(window->WaveformTimer().Period(), 1);
  EXPECT_EQ(window->TimeTimer().Period(), 100);
  Advance(200);
  EXPECT_GT(window->Recorder().GetRecordedBytes(), paused);
}

TEST_F(RecorderWindowTest, StopSavesWhatTheDialogNames) {
  const QString path = dir.filePath(QStringLiteral("take.wav"));
  dialog->answers.push_back(path);
  Click("录制_按钮");
  AdvanceFrames(8000);
  Click("停止_按钮");

  EXPECT_EQ(dialog->asked, 1);
  EXPECT_TRUE(dialog->lastRequest.filter.startsWith(QStringLiteral("声音文件（*.wav)|*.wav|"))) << "WAV first";
  EXPECT_EQ(dialog->lastRequest.filterIndex, 0);
  const QByteArray data = WavData(path, 1, 8000, 16);
  ASSERT_EQ(data.size(), 16000);
  for (int frame = 0; frame < 8000; frame += 997)
    EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<const BYTE*>(data.constData()) + 2 * frame, 2),
              static_cast<std::uint32_t>(frame));
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
  for (const char* name : {"声道_组合框", "采样率_组合框", "采样大小_组合框"})
    EXPECT_TRUE(Combo(name)->isEnabled()) << name;
  // Stopped: the three buttons stay enabled, no timer runs.
  for (const char* name : {"暂停_按钮", "继续_按钮", "停止_按钮"}) EXPECT_TRUE(Button(name)->isEnabled()) << name;
  EXPECT_FALSE(window->TimeTimer().IsRunning());
  EXPECT_FALSE(window->WaveformTimer().IsRunning());
}

// The dialog asked before it gave a name that exists (QtSaveFileDialog):
// the save then replaces the file.
TEST_F(RecorderWindowTest, StopReplacesAnExistingFileTheDialogConfirmed) {
  const QString path = dir.filePath(QStringLiteral("old.wav"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
  }
  dialog->answers.push_back(path);
  Pick("声道_组合框", 1);
  Click("录制_按钮");
  AdvanceFrames(1000);
  Click("停止_按钮");
  EXPECT_EQ(WavData(path, 2, 8000, 16).size(), 4000);
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
}

// A name that is not UTF-8 reaches the dialog as Qt shows it, with U+FFFD
// for what it cannot read; the recording goes to that very file, not to a
// new one named with U+FFFD. A name typed in Unicode is saved in UTF-8.
TEST_F(RecorderWindowTest, StopSavesUnderTheBytesOfTheNameChosen) {
  const std::filesystem::path folder = QFile::encodeName(dir.path()).toStdString();
  // A lone 0xE9 byte is not valid UTF-8. The file exists beforehand with 100000 bytes, so the size
  // check below also tells whether this very file was replaced.
  std::ofstream(folder / "caf\xE9.wav") << std::string(100000, 'x');
  const struct {
    QString answer;
    std::string name;
  } cases[] = {
      {dir.path() + QFile::decodeName("/caf\xE9.wav"), "caf\xE9.wav"},
      {dir.filePath(QStringLiteral("café.wav")), "caf\xC3\xA9.wav"},
  };
  for (const auto& c : cases) {
    dialog->answers.push_back(c.answer);
    Click("录制_按钮");
    AdvanceFrames(1000);
    Click("停止_按钮");
    EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制...")) << c.name;
    // A 44-byte header, then 1000 mono frames of 2 bytes.
    EXPECT_EQ(std::filesystem::file_size(folder / c.name), 44u + 2000u) << c.name;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory order is unspecified, so the names are sorted. They compare as unsigned bytes, which
  // puts 0xC3 before 0xE9. Exactly two names means that no third file was created under a
  // replacement character.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"caf\xC3\xA9.wav", "caf\xE9.wav"}));
}

TEST_F(RecorderWindowTest, CancelledDialogSavesNothingAndTheRecordingStays) {
  dialog->answers.push_back(std::nullopt);
  Click("录制_按钮");
  AdvanceFrames(1000);
  Click("停止_按钮");
  EXPECT_EQ(dialog->asked, 1);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("录音未保存"));
  EXPECT_TRUE(Combo("采样率_组合框")->isEnabled());

  const QString path = dir.filePath(QStringLiteral("later.wav"));
  dialog->answers.push_back(path);
  // A second Stop asks again and saves the same recording: 2000 bytes are the 1000 frames captured
  // before the cancel.
  Click("停止_按钮");
  EXPECT_EQ(WavData(path, 1, 8000, 16).size(), 2000);
}

TEST_F(RecorderWindowTest, FileErrorIsShownAndTheRecordingCanBeSavedAgain) {
  const QString bad = dir.filePath(QStringLiteral("no such folder/take.wav"));
  dialog->answers.push_back(bad);
  Click("录制_按钮");
  AdvanceFrames(1000);
  Click("停止_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("保存失败: 找不到文件 ") + bad);
  EXPECT_TRUE(Combo("声道_组合框")->isEnabled());

  const QString good = dir.filePath(QStringLiteral("take.wav"));
  dialog->answers.push_back(good);
  // The failed save kept the sound, so Stop alone is enough to try another path.
  Click("停止_按钮");
  EXPECT_EQ(WavData(good, 1, 8000, 16).size(), 2000);
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
}

TEST_F(RecorderWindowTest, SaveThatReturnsFalseIsShown) {
  const QString path = dir.filePath(QStringLiteral("take.wav"));
  dialog->answers.push_back(path);
  Click("录制_按钮");
  AdvanceFrames(1000);
  // The device's failure to close makes the save report false rather than a file error, so the
  // status has no reason or path after it, and no file appears.
  wave->FailCall(WaveInCall::Close, MMSYSERR_ERROR);
  Click("停止_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("保存失败"));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(Combo("声道_组合框")->isEnabled());
}

// A recording that did not start changes nothing but the status: the
// buttons and the format boxes stay as they were, in every state.
TEST_F(RecorderWindowTest, AFailedStartIsShownAndLeavesTheButtonsAsTheyWere) {
  auto expectReady = [&](bool buttons) {
    EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("无法开始录音"));
    EXPECT_FALSE(window->Recorder().IsRecording());
    for (const char* name : {"暂停_按钮", "继续_按钮", "停止_按钮"})
      EXPECT_EQ(Button(name)->isEnabled(), buttons) << name;
    for (const char* name : {"声道_组合框", "采样率_组合框", "采样大小_组合框"})
      EXPECT_TRUE(Combo(name)->isEnabled()) << name;
    EXPECT_FALSE(window->TimeTimer().IsRunning());
    EXPECT_FALSE(window->WaveformTimer().IsRunning());
    EXPECT_TRUE(DelayBox()->isEnabled());
  };
  wave->FailCall(WaveInCall::Open, MMSYSERR_ALLOCATED);
  Click("录制_按钮");
  {
    SCOPED_TRACE("at once, before any recording");
    expectReady(false);
  }

  // Through a countdown: its buttons go back when the start fails.
  DelayBox()->setText(QStringLiteral("1"));
  wave->FailCall(WaveInCall::Open, MMSYSERR_ALLOCATED);
  Click("录制_按钮");
  EXPECT_TRUE(Button("停止_按钮")->isEnabled());
  window->DelayTimer().Tick();
  {
    SCOPED_TRACE("at the end of a countdown");
    expectReady(false);
  }

  // After a recording the buttons were on, and stay on.
  DelayBox()->clear();
  dialog->answers.push_back(std::nullopt);
  Click("录制_按钮");
  ASSERT_TRUE(window->Recorder().IsRecording());
  Click("停止_按钮");
  wave->FailCall(WaveInCall::Open, MMSYSERR_ALLOCATED);
  Click("录制_按钮");
  {
    SCOPED_TRACE("after a recording");
    expectReady(true);
  }
}

// A window closed while it records, with no sound yet to lose, asks
// nothing and ends the program.
TEST_F(RecorderWindowTest, ClosingWhileRecordingWithNothingToLoseEndsTheProgram) {
  dialog->answers.push_back(dir.filePath(QStringLiteral("never.wav")));
  window->show();
  QTimer::singleShot(0, [&] {
    Click("录制_按钮");
    window->close();
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(dialog->asked, 0);
  EXPECT_EQ(takeQuestion->asked, 0);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  // The close request closed the mixer and the probe.
  EXPECT_EQ(window->MixerHandle(), nullptr);
  EXPECT_FALSE(window->Probe().IsMonitorOpen());
  EXPECT_EQ(wave->OpenDeviceCount(), 1u);  // only the recording's, let go with the window
  window.reset();
  EXPECT_EQ(wave->OpenDeviceCount(), 0u);
}

}  // namespace
