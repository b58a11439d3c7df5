// SPDX-License-Identifier: GPL-3.0-or-later
// A take saved as each type the dialog offers: WAV as it was recorded, the
// compressed ones encoded with the converter's writers, each read back by
// ffprobe (codec, length) and by mutagen (the title and date tags); and an
// encoding that is cancelled or fails, which keeps the take.
#include "tests/recorder/RecorderWindowFixture.h"

#include "recorder/SaveTypes.h"
#include "tests/support/MediaCommands.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The title and date tags as mutagen reads them: "title|date".
std::string Tags(const QString& path) {
  std::string tags;
  RunProgramForOutput({"/usr/bin/python3", "-c",
                       "import sys, mutagen\n"
                       "f = mutagen.File(sys.argv[1], easy=True)\n"
                       "print(f['title'][0] + '|' + f['date'][0])\n",
                       QFile::encodeName(path).toStdString()},
                      tags);
  return tags;
}

struct TypeCase {
  const char* name;
  const char* codec;  // as ffprobe names it
  double slack;       // how far ffprobe's length may be off: a lossy codec's frames
};

class RecorderSaveTypesTest : public RecorderWindowTest {
 protected:
  // Two seconds of stereo at 44100 Hz, stopped.
  void RecordTwoSeconds() {
    Pick("声道_组合框", 1);
    Pick("采样率_组合框", 3);
    Click("录制_按钮");
    AdvanceFrames(2 * 44100);
  }
};

TEST_F(RecorderSaveTypesTest, TheDialogOffersEveryTypeWithWavFirst) {
  RecordTwoSeconds();
  dialog->answers.push_back(std::nullopt);
  Click("停止_按钮");
  EXPECT_EQ(dialog->lastRequest.filter,
            QStringLiteral("声音文件（*.wav)|*.wav|FLAC 无损音频|*.flac|Opus 音频|*.opus|MP3 音频|*.mp3|"
                           "Ogg Vorbis 音频|*.ogg"));
  EXPECT_EQ(dialog->lastRequest.filterIndex, 0);
}

// Each type's file holds the whole take, in its codec, with the file's name
// as its title and the day as its date; the recording's file is gone once
// it is saved, and the dialog offers that type first next time.
TEST_F(RecorderSaveTypesTest, ATakeSavesInEachTypeAndReadsBack) {
  const TypeCase cases[] = {
      {"wav", "pcm_s16le", 0.001}, {"flac", "flac", 0.001}, {"opus", "opus", 0.05},
      {"mp3", "mp3", 0.05},        {"ogg", "vorbis", 0.05},
  };
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWindow();
    RecordTwoSeconds();
    const int type = *SaveTypeIndex(QString::fromLatin1(c.name));
    const QString path = dir.filePath(QStringLiteral("take ") + QString::fromLatin1(c.name) + QLatin1Char('.') +
                                      QString::fromLatin1(SaveTypeAt(type).extension));
    dialog->answers.push_back(path);
    dialog->answerTypes.push_back(type);
    Click("停止_按钮");
    EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
    const std::string file = QFile::encodeName(path).toStdString();
    EXPECT_EQ(Probe(file, "stream", "codec_name"), c.codec);
    EXPECT_NEAR(std::atof(Probe(file, "format", "duration").c_str()), 2.0, c.slack);
    if (SaveTypeAt(type).encoded) {
      EXPECT_EQ(Tags(path), "take " + std::string(c.name) + "|" + today.toStdString());
      EXPECT_EQ(progress->runs, 1);
    }
    EXPECT_TRUE(state.Recordings().empty()) << "the recording's file is gone";
    EXPECT_FALSE(window->Recorder().HasUnsavedRecording());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".saving")).isEmpty());

    RecordTwoSeconds();
    dialog->answers.push_back(std::nullopt);
    Click("停止_按钮");
    EXPECT_EQ(dialog->lastRequest.filterIndex, type) << "the type last used comes first";
    EXPECT_TRUE(
        dialog->lastRequest.fileName.endsWith(QLatin1Char('.') + QString::fromLatin1(SaveTypeAt(type).extension)));
    EXPECT_TRUE(window->Recorder().DiscardRecording());
  }
}

// A cancelled encoding keeps the take as it was, for a save later, and
// leaves no file; so does one whose folder is not there, which says why.
TEST_F(RecorderSaveTypesTest, ACancelledOrFailedEncodingKeepsTheTake) {
  RecordTwoSeconds();
  const int flac = *SaveTypeIndex(QStringLiteral("flac"));
  const QString path = dir.filePath(QStringLiteral("cancelled.flac"));
  progress->cancelAt = 0.5;
  dialog->answers.push_back(path);
  dialog->answerTypes.push_back(flac);
  Click("停止_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("录音未保存"));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).isEmpty()) << "no half-written file";
  EXPECT_TRUE(window->Recorder().HasUnsavedRecording());
  ASSERT_EQ(state.Recordings().size(), 1u);

  const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/take.flac"));
  progress->cancelAt.reset();
  dialog->answers.push_back(nowhere);
  dialog->answerTypes.push_back(flac);
  Click("停止_按钮");
  EXPECT_TRUE(Label("提示标签")->text().startsWith(QStringLiteral("保存失败: 找不到文件")))
      << Label("提示标签")->text().toStdString();
  EXPECT_TRUE(window->Recorder().HasUnsavedRecording());

  // The take saves once the user names a place that works.
  dialog->answers.push_back(path);
  dialog->answerTypes.push_back(flac);
  Click("停止_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(state.Recordings().empty());
}

}  // namespace
