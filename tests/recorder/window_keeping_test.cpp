// SPDX-License-Identifier: GPL-3.0-or-later
// What the Recorder window keeps for the user: the save dialog's folder and
// the name it proposes for a take, the choices it remembers between runs,
// and a "could not start" that says why and clears once a start would work.
#include "tests/recorder/RecorderWindowFixture.h"

#include "capture/FreeDiskSpace.h"
#include "recorder/RecordingSave.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

// The time span in which a take started.
struct TakeTimes {
  QDateTime before, after;
};

class RecorderKeepingTest : public RecorderWindowTest {
 protected:
  // A take of a second, stopped, with the save dialog answered `answer`
  // (nothing: cancelled).
  TakeTimes RecordAndStop(std::optional<QString> answer) {
    TakeTimes times;
    times.before = QDateTime::currentDateTime();
    Click("录制_按钮");
    times.after = QDateTime::currentDateTime();
    AdvanceFrames(8000);
    dialog->answers.push_back(std::move(answer));
    Click("停止_按钮");
    return times;
  }
  // The desktop's music folder (XDG_MUSIC_DIR of user-dirs.dirs) made `folder`.
  void SetMusicFolder(const QString& folder) {
    std::filesystem::create_directories(state.ConfigFolder());
    std::ofstream(state.ConfigFolder() / "user-dirs.dirs")
        << "XDG_MUSIC_DIR=\"" << QFile::encodeName(folder).toStdString() << "\"\n";
  }
};

// The dialog opens in the desktop's music folder (home when there is none)
// and proposes "录音 <when the take started>.wav"; next time it opens where
// the take was saved.
TEST_F(RecorderKeepingTest, TheDialogOpensInTheMusicFolderAndProposesTheTakesName) {
  const QString songs = dir.filePath(QStringLiteral("Songs"));
  ASSERT_TRUE(QDir().mkpath(songs));
  SetMusicFolder(songs);
  const TakeTimes times = RecordAndStop(std::nullopt);
  EXPECT_EQ(dialog->lastRequest.folder, songs);
  const QString name = dialog->lastRequest.fileName;
  ASSERT_TRUE(name.startsWith(QStringLiteral("录音 ")) && name.endsWith(QStringLiteral(".wav"))) << name.toStdString();
  const QDateTime named = QDateTime::fromString(name.mid(3, 19), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
  ASSERT_TRUE(named.isValid()) << name.toStdString();
  EXPECT_GE(named.toSecsSinceEpoch(), times.before.toSecsSinceEpoch());
  EXPECT_LE(named.toSecsSinceEpoch(), times.after.toSecsSinceEpoch());

  // Saved elsewhere: that folder is where the dialog opens next.
  const QString elsewhere = dir.filePath(QStringLiteral("takes"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  dialog->answers.push_back(elsewhere + QStringLiteral("/first.wav"));
  Click("停止_按钮");
  ASSERT_TRUE(QFile::exists(elsewhere + QStringLiteral("/first.wav")));
  RecordAndStop(std::nullopt);
  EXPECT_EQ(dialog->lastRequest.folder, elsewhere);

  // A folder that is gone by the next run is not offered.
  takeQuestion->answers.push_back(UnsavedTakeQuestion::Answer::discard);
  Click("录制_按钮");
  ASSERT_TRUE(QDir(elsewhere).removeRecursively());
  MakeWindow();
  std::filesystem::remove(state.ConfigFolder() / "user-dirs.dirs");
  RecordAndStop(std::nullopt);
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  EXPECT_EQ(dialog->lastRequest.folder, QFileInfo(music).isDir() ? music : QDir::homePath());
}

// The format, the source, the delay and the save folder come back as the
// user left them; a first run starts with the defaults.
TEST_F(RecorderKeepingTest, TheChoicesOfARunAreThereInTheNext) {
  EXPECT_EQ(Combo("声道_组合框")->currentText(), QStringLiteral("单声道"));
  EXPECT_EQ(Combo("设备_组合框")->currentIndex(), 3) << "the stereo mix at the first start";
  Pick("声道_组合框", 1);
  Pick("采样率_组合框", 3);
  Pick("采样大小_组合框", 0);
  Pick("设备_组合框", 0);
  QTest::keyClicks(DelayBox(), QStringLiteral("3"));

  MakeWindow();
  EXPECT_EQ(Combo("声道_组合框")->currentText(), QStringLiteral("立体声双声道"));
  EXPECT_EQ(Combo("采样率_组合框")->currentText(), QStringLiteral("44100HZ"));
  EXPECT_EQ(Combo("采样大小_组合框")->currentText(), QStringLiteral("8"));
  std::int32_t channels = 0, rate = 0, bits = 0;
  window->Recorder().GetFormat(&channels, &rate, &bits);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(Combo("设备_组合框")->currentIndex(), 0);
  EXPECT_EQ(SelectedLine(), static_cast<int>(kMicLine)) << "the source is picked again";
  EXPECT_EQ(DelayBox()->text(), QStringLiteral("3"));
  EXPECT_TRUE(Label("延时_标签")->text().startsWith(QStringLiteral("延迟3秒进行操作")))
      << Label("延时_标签")->text().toStdString();
}

// A start that the full disk keeps from recording says why, and the status
// clears by itself once there is room again; then Record records.
TEST_F(RecorderKeepingTest, CouldNotStartSaysWhyAndClearsOnceAStartWouldWork) {
  std::atomic<std::int64_t> freeBytes{std::int64_t{5} * 16000};
  ScopedFreeDiskSpace freeSpace([&freeBytes](int) { return freeBytes.load(); });
  Click("录制_按钮");
  EXPECT_FALSE(window->Recorder().IsRecording());
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("无法开始录音: 磁盘已满"));
  EXPECT_EQ(Label("提示标签")->toolTip(), QStringLiteral("无法开始录音: 磁盘已满")) << "whole in the tip";
  EXPECT_TRUE(window->StartObstacle().IsRunning());

  freeBytes = std::int64_t{1} << 40;
  ASSERT_TRUE(QTest::qWaitFor([&] { return Label("提示标签")->text().isEmpty(); }, 10000));
  EXPECT_FALSE(window->StartObstacle().IsRunning());
  Click("录制_按钮");
  EXPECT_TRUE(window->Recorder().IsRecording());
}

}  // namespace
