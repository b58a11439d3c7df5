// SPDX-License-Identifier: GPL-3.0-or-later
// What the Recorder window does so that no recording is lost: the offer at
// start-up of what an earlier run left, a cancelled save dialog that keeps
// the recording, and a disk that fills up while it records.
#include "tests/recorder/RecorderWindowFixture.h"

#include "capture/FreeDiskSpace.h"
#include "capture/RecoveryFolder.h"
#include "platform/winmm/sim/SimWaveInBackend.h"
#include "recorder/RecoveryOffer.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Answer = RecoveryQuestion::Answer;

// Adds to the window fixture a way to leave an unsaved recording behind and a frame by frame check
// of a saved file. A test plays two runs of the program in one process: it ends the first window,
// then calls MakeWindow, whose first list answers the recovery questions and whose second answers
// the save dialog, each in the order asked.
class RecorderRecoveryTest : public RecorderWindowTest {
 protected:
  // A recording of `seconds` s of the default format (8000 Hz mono 16
  // bits) made by a window that then ended without saving it.
  void LeaveRecording(int seconds) {
    Click("录制_按钮");
    AdvanceFrames(8000 * seconds);
    // Pause, not Stop: Stop would ask the save dialog, while here the window has to go without any
    // save having been tried.
    Click("暂停_按钮");
    window.reset();
  }
  // The simulated device stores in each sample the number of its frame, so a lost, doubled or
  // shifted stretch shows as a wrong number. An ASSERT that fails here leaves this helper only;
  // the calling test goes on.
  void ExpectFrames(const QString& path, int frames) {
    const QByteArray data = WavData(path, 1, 8000, 16);
    ASSERT_EQ(data.size(), 2 * frames);
    // Spot checks: 24000 frames are looked at in 25 places, 0, 997 and so on to 23928. A 16-bit
    // sample holds the low 16 bits of the frame number, hence the mask.
    for (int frame = 0; frame < frames; frame += 997)
      EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<const BYTE*>(data.constData()) + 2 * frame, 2),
                static_cast<std::uint32_t>(frame & 0xffff));
  }
};

TEST_F(RecorderRecoveryTest, AnUnsavedRecordingIsOfferedAtTheNextStartAndSaved) {
  LeaveRecording(3);
  ASSERT_EQ(state.Recordings().size(), 1u);
  const QString path = dir.filePath(QStringLiteral("recovered.wav"));
  MakeWindow({Answer::save}, {path});
  EXPECT_EQ(question->asked, QStringList{QStringLiteral("发现未保存的录音 (3 秒)，是否保存?")});
  EXPECT_EQ(dialog->asked, 1);
  EXPECT_TRUE(dialog->lastRequest.filter.startsWith(QStringLiteral("声音文件（*.wav)|*.wav|"))) << "WAV first";
  ExpectFrames(path, 24000);
  EXPECT_TRUE(state.Recordings().empty());
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));

  MakeWindow();
  EXPECT_TRUE(question->asked.isEmpty()) << "a saved recording is not offered again";
}

// A take's length comes from its rate and its frames' size, what a player
// goes by: the header's bytes a second are a claim a file may get wrong.
TEST(RecoveryOffer, ATakesLengthIsItsFramesOverItsRate) {
  struct Case {
    DWORD rate;
    WORD blockAlign;
    DWORD claimed;  // nAvgBytesPerSec
    std::uint64_t bytes;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {8000, 2, 16000, 48000, 3},  {44100, 4, 176400, 176400 * 10 + 88200, 11},  // 10.5 rounds up
      {44100, 4, 1, 176400, 1},    {8000, 1, 4000000000u, 8000 * 60, 60},
      {48000, 4, 192000, 0, 0},    {0, 4, 192000, 1000, 0},
      {48000, 0, 192000, 1000, 0}, {8000, 2, 16000, 7999, 0},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nSamplesPerSec = c.rate;
    format.nBlockAlign = c.blockAlign;
    format.nAvgBytesPerSec = c.claimed;
    EXPECT_EQ(RecoveryOffer::TakeSeconds(format, c.bytes), c.seconds) << c.rate << " " << c.claimed << " " << c.bytes;
  }
}

// A header whose bytes a second say a take is days long: the offer tells
// the length its audio has.
TEST_F(RecorderRecoveryTest, TheOfferTellsTheLengthTheAudioHasWhateverTheHeaderClaims) {
  LeaveRecording(3);
  ASSERT_EQ(state.Recordings().size(), 1u);
  const std::filesystem::path take = state.RecordingsFolder() / state.Recordings().front();
  {
    QFile file(QString::fromStdString(take.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(28));  // nAvgBytesPerSec
    ASSERT_EQ(file.write(QByteArray("\x01\x00\x00\x00", 4)), 4);
  }
  MakeWindow({Answer::later});
  EXPECT_EQ(question->asked, QStringList{QStringLiteral("发现未保存的录音 (3 秒)，是否保存?")});
}

TEST_F(RecorderRecoveryTest, LaterAndACancelledDialogKeepItAndDiscardDeletesIt) {
  LeaveRecording(2);
  struct Step {
    const char* what;
    Answer answer;
    bool dialogAsked;
    bool kept;
  };
  // The order matters, since the steps work on one and the same recording: the first two must keep
  // it for the next step to find, and discard comes last because it deletes it.
  const Step steps[] = {
      {"later", Answer::later, false, true},
      {"save, then cancel the dialog", Answer::save, true, true},
      {"discard", Answer::discard, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    MakeWindow({step.answer}, {std::nullopt});
    EXPECT_EQ(question->asked.size(), 1);
    EXPECT_EQ(dialog->asked, step.dialogAsked ? 1 : 0);
    EXPECT_EQ(state.Recordings().size(), step.kept ? 1u : 0u);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
  }
  EXPECT_EQ(Label("提示标签")->text(), QString()) << "nothing was saved, nothing to say";
}

TEST_F(RecorderRecoveryTest, EachLeftRecordingIsOfferedOldestFirst) {
  // Two takes started in one second keep their order too.
  LeaveRecording(1);
  MakeWindow();
  LeaveRecording(4);
  const QString path = dir.filePath(QStringLiteral("second.wav"));
  MakeWindow({Answer::later, Answer::save}, {path});
  EXPECT_EQ(question->asked, (QStringList{QStringLiteral("发现未保存的录音 (1 秒)，是否保存?"),
                                          QStringLiteral("发现未保存的录音 (4 秒)，是否保存?")}));
  ExpectFrames(path, 32000);
  EXPECT_EQ(state.Recordings().size(), 1u) << "the first, kept for later";
}

TEST_F(RecorderRecoveryTest, ARecordingAnotherRecorderIsMakingIsNotOffered) {
  CWaveFileWriter running;
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  ASSERT_EQ(RecoveryFolder::CreateRecording(format, running), 0);
  // One second at 16000 bytes a second, which is why the offer after Close names 1 second. Between
  // the two windows only Close happens, so it is the open writer that holds the offer back.
  std::vector<BYTE> second(16000, 0x40);
  ASSERT_EQ(running.Append(second.data(), second.size()), 0);
  ASSERT_EQ(running.Sync(), 0);
  MakeWindow();
  EXPECT_TRUE(question->asked.isEmpty());
  running.Close();  // that recorder ended
  MakeWindow();
  EXPECT_EQ(question->asked, QStringList{RecoveryOffer::QuestionText(1)});
}

TEST_F(RecorderRecoveryTest, ClosingTheWindowWhileRecordingLeavesTheRecordingForTheNextStart) {
  Click("录制_按钮");
  AdvanceFrames(16000);
  window->close();
  window.reset();
  const QString path = dir.filePath(QStringLiteral("after-close.wav"));
  MakeWindow({Answer::save}, {path});
  EXPECT_EQ(question->asked, QStringList{RecoveryOffer::QuestionText(2)});
  ExpectFrames(path, 16000);
}

TEST_F(RecorderRecoveryTest, ACancelledSaveKeepsTheRecordingInItsFileAndStopOffersItAgain) {
  Click("录制_按钮");
  AdvanceFrames(4000);
  dialog->answers.push_back(std::nullopt);
  Click("停止_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("录音未保存"));
  ASSERT_EQ(state.Recordings().size(), 1u) << "in its recovery file";

  const QString path = dir.filePath(QStringLiteral("second-try.wav"));
  dialog->answers.push_back(path);
  Click("停止_按钮");
  EXPECT_EQ(dialog->asked, 2);
  ExpectFrames(path, 4000);
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
  EXPECT_TRUE(state.Recordings().empty());
}

struct UnsavedTakeCase {
  const char* what;
  UnsavedTakeQuestion::Answer answer;
  bool dialogSaves;      // the save dialog names a file (else it is cancelled)
  bool newTakeStarts;    // Record goes on with a new recording
  bool oldTakeSaved;     // the take before is in the file named
  bool oldTakeInFolder;  // the take before stays in the recovery folder
};

// Record with a take that holds sound and was not saved asks first, before
// anything starts: Save goes through the dialog (whose cancel cancels the
// Record too), Discard deletes the take, Cancel starts nothing.
TEST_F(RecorderRecoveryTest, RecordWithAnUnsavedTakeAsksFirst) {
  using TakeAnswer = UnsavedTakeQuestion::Answer;
  const UnsavedTakeCase cases[] = {
      {"save", TakeAnswer::save, true, true, true, false},
      {"save, then cancel the dialog", TakeAnswer::save, false, false, false, true},
      {"discard", TakeAnswer::discard, false, true, false, false},
      {"cancel", TakeAnswer::cancel, false, false, false, true},
  };
  for (const UnsavedTakeCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeWindow();
    const QString path = dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".wav"));
    Click("录制_按钮");
    AdvanceFrames(8000);
    dialog->answers.push_back(std::nullopt);
    Click("停止_按钮");
    ASSERT_EQ(state.Recordings().size(), 1u);

    takeQuestion->answers.push_back(c.answer);
    dialog->answers.push_back(c.dialogSaves ? std::optional<QString>(path) : std::nullopt);
    Click("录制_按钮");
    EXPECT_EQ(takeQuestion->asked, 1);
    EXPECT_EQ(window->Recorder().IsRecording(), c.newTakeStarts);
    if (c.oldTakeSaved) ExpectFrames(path, 8000);
    EXPECT_EQ(window->Recorder().HasUnsavedRecording(), !c.newTakeStarts) << "the take before is kept";
    // Once the window is gone, what is left in the recovery folder is the
    // take before, if it was kept: the new one holds no sound.
    window.reset();
    EXPECT_EQ(state.Recordings().size(), c.oldTakeInFolder ? 1u : 0u);
    for (const std::string& name : state.Recordings()) std::filesystem::remove(state.RecordingsFolder() / name);
  }
  // A take with no sound leaves nothing to lose: nothing is asked.
  MakeWindow();
  Click("录制_按钮");
  Click("录制_按钮");
  EXPECT_EQ(takeQuestion->asked, 0);
  EXPECT_TRUE(window->Recorder().IsRecording());
}

struct ClosingCase {
  const char* what;
  UnsavedTakeQuestion::Answer answer;
  bool closes;
  bool saved;         // the take is in the file the dialog named
  bool leftInFolder;  // the take stays in the recovery folder
};

// Closing the window with an unsaved take asks the same, and Cancel keeps
// the window open with its recording running.
TEST_F(RecorderRecoveryTest, ClosingWithAnUnsavedTakeAsksFirst) {
  using TakeAnswer = UnsavedTakeQuestion::Answer;
  const ClosingCase cases[] = {
      {"save", TakeAnswer::save, true, true, false},
      {"discard", TakeAnswer::discard, true, false, false},
      {"cancel", TakeAnswer::cancel, false, false, true},
  };
  for (const ClosingCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeWindow();
    const QString path = dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".wav"));
    dialog->answers.push_back(path);
    takeQuestion->answers.push_back(c.answer);
    window->show();
    Click("录制_按钮");
    AdvanceFrames(4000);
    EXPECT_EQ(window->close(), c.closes);
    EXPECT_EQ(takeQuestion->asked, 1);
    EXPECT_EQ(window->isVisible(), !c.closes);
    EXPECT_EQ(QFile::exists(path), c.saved);
    if (c.saved) ExpectFrames(path, 4000);
    EXPECT_EQ(state.Recordings().size(), c.leftInFolder ? 1u : 0u);
    if (!c.closes) {
      EXPECT_TRUE(window->Recorder().IsRecording()) << "the recording goes on";
      EXPECT_TRUE(window->Recorder().StopRecording());
      EXPECT_TRUE(window->Recorder().DiscardRecording());
    }
    window.reset();
  }
}

class RecorderDiskSpaceTest : public RecorderWindowTest {
 protected:
  // Free space as seconds of the default format, 16000 bytes a second.
  void SetFreeSeconds(std::int64_t seconds) { freeBytes = seconds * 16000; }
  // Ticks the time timer until `done`, letting sound in between; at most
  // 10 s of the writer's once-a-second measuring.
  template <typename Done>
  bool TickUntil(Done done) {
    for (int i = 0; i < 200; ++i) {
      window->TimeTimer().Tick();
      if (done()) return true;
      AdvanceFrames(800);
      QTest::qWait(50);
    }
    return false;
  }
  // Declared before freeSpace, whose lambda reads it. Atomic, so a measurement on another thread
  // may overlap with a test's change. It starts at 1 TiB, far from any warning.
  std::atomic<std::int64_t> freeBytes{std::int64_t{1} << 40};
  ScopedFreeDiskSpace freeSpace{[this](int) { return freeBytes.load(); }};
};

TEST_F(RecorderDiskSpaceTest, LessThanAMinuteWarnsAndFiveSecondsStopTheRecordingWithWhatItHas) {
  SetFreeSeconds(42);
  Click("录制_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("磁盘空间仅够录制 42 秒"));
  AdvanceFrames(8000);
  // A tick otherwise writes the plain recording status, as the last test shows; here it must not
  // replace the warning.
  window->TimeTimer().Tick();
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("磁盘空间仅够录制 42 秒")) << "the tick keeps the warning";

  SetFreeSeconds(5);
  ASSERT_TRUE(TickUntil([&] { return Label("提示标签")->text() == QStringLiteral("磁盘空间不足，录音已停止"); }));
  EXPECT_FALSE(window->TimeTimer().IsRunning());
  EXPECT_FALSE(window->WaveformTimer().IsRunning());
  EXPECT_TRUE(Combo("声道_组合框")->isEnabled());
  EXPECT_EQ(dialog->asked, 0) << "no dialog pops up by itself";

  // Stop saves what it has: at least the second before the disk ran low.
  const QString path = dir.filePath(QStringLiteral("kept.wav"));
  dialog->answers.push_back(path);
  Click("停止_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
  const QByteArray data = WavData(path, 1, 8000, 16);
  EXPECT_GE(data.size(), 16000);
  // The last sample must carry the number of the last frame: 16000 bytes would end with frame
  // 7999.
  EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<const BYTE*>(data.constData()) + data.size() - 2, 2),
            static_cast<std::uint32_t>((data.size() / 2 - 1) & 0xffff))
      << "unbroken up to its end";
}

TEST_F(RecorderDiskSpaceTest, PlentyOfRoomSaysNothing) {
  // Exactly a minute is the edge: 60 s gives no warning, 42 s above does.
  SetFreeSeconds(60);
  Click("录制_按钮");
  AdvanceFrames(8000);
  window->TimeTimer().Tick();
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("正在录制..."));
}

}  // namespace
