// The converter's text rules: path splitting, the media-file test, the size
// column, the target path of a batch row and the batch's texts.
#include "converter/BatchTexts.h"
#include "converter/CBatchTargets.h"
#include "converter/MediaExtension.h"
#include "converter/SizeText.h"
#include "converter/SplitPath.h"
#include "converter/TargetPath.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SplitPath, SplitsAtTheLastSeparatorPreferringSlash) {
  struct Case {
    QByteArray path;
    QByteArray folder;
    QByteArray name;
  };
  const Case cases[] = {
      {"/music/album/song.mp3", "/music/album/", "song.mp3"},
      {"C:\\music\\song.wav", "C:\\music\\", "song.wav"},
      {"a\\b/c\\d", "a\\b/", "c\\d"},  // "/" wins wherever it is
      {"/folder/", "/folder/", ""},
      {"/", "/", ""},
      {"abc", "a", "bc"},  // no separator: split after the first byte
      {"/m\xfasica/caf\xe9.mp3", "/m\xfasica/", "caf\xe9.mp3"},  // bytes that are not UTF-8
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitPath(c.path, PathPart::Folder), c.folder) << c.path.toStdString();
    EXPECT_EQ(SplitPath(c.path, PathPart::Name), c.name) << c.path.toStdString();
  }
}

TEST(MediaExtension, TestsTheLastFourCharactersAgainstTheWholeList) {
  struct Case {
    const char* name;
    bool media;
  };
  const Case cases[] = {
      {"song.MP3", true},     {"clip.mpeg", true},   {"tune.mid", true},   {"notes.txt", false},
      {"wav", true},          {"mp3", true},         {"sound.m4a", false}, {"movie.MPG", true},
      {"movie.xmpeg", true},  {"movie.avi", true},   {"a.wmv", true},      {"a.asf", true},
      {"a.wma", false},       {"a.flac", false},     {"a.ogg", false},     {"歌曲.WAV", true},
      {"wav.txt", false},     {"x|.wm", true},  // the bars are part of the searched text
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsMediaFileName(QString::fromUtf8(c.name)), c.media) << c.name;
}

TEST(SizeText, GeneralFormatInDecimalMegabytesWithThreeExponentDigits) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {3456789, "3.456789"},
      {5000000, "5"},
      {1234, "0.001234"},
      {99, "9.9e-005"},
      {100, "0.0001"},  // exactly 0.0001 is not below it
      {0, "0"},
      {-1, "-1e-006"},
      {4294967296LL, "4294.967296"},  // past 32 bits
      {123456789012345678LL, "123456789012.3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(TargetPath, JoinsFolderBaseNameAndExtensionAsTheyStand) {
  struct Case {
    QByteArray folder;
    QByteArray source;
    QByteArray extension;
    QByteArray target;
  };
  const Case cases[] = {
      {"/out", "/src/song.wav", ".mp3", "/out/song.mp3"},
      {"/out", "/src/clip.mpeg", ".mp3", "/out/clip..mp3"},  // only four characters go
      {"/out", "/src/mp3", ".mp3", "/out/.mp3"},
      {"/out", "/src/abcd", ".wav", "/out/.wav"},
      {"/out", "/src/song.wav", "", "/out/song"},
      {"/", "/src/song.wav", ".mp3", "//song.mp3"},
      {"/out/", "/src/song.wav", ".mp3", "/out//song.mp3"},
      // Characters, not bytes: a UTF-8 character is one, so is a byte that
      // starts none.
      {"/out", "/src/\xe6\xad\x8c\xe6\x9b\xb2\xe6\xad\x8c\xe6\x9b\xb2\xe5\xa3\xb0", ".mp3",
       "/out/\xe6\xad\x8c.mp3"},  // 歌曲歌曲声 loses 曲歌曲声
      {"/out", "/src/caf\xe9.wav", ".mp3", "/out/caf\xe9.mp3"},
      {"/out", "/src/abc\xe9\xe9\xe9", ".mp3", "/out/ab.mp3"},
      {"/out", "/src/xab\xe6\xad\x8c\x80", ".mp3", "/out/x.mp3"},  // a stray continuation byte is one
  };
  for (const Case& c : cases)
    EXPECT_EQ(TargetPath(c.folder, c.source, c.extension), c.target) << c.source.toStdString();
}

TEST(BatchTargets, NumbersATargetThatAnEarlierJobClaimed) {
  CBatchTargets targets;
  EXPECT_EQ(targets.Claim("/out/song.mp3", ".mp3"), "/out/song.mp3");
  EXPECT_EQ(targets.Claim("/out/song.mp3", ".mp3"), "/out/song (2).mp3");
  EXPECT_EQ(targets.Claim("/out//song.mp3", ".mp3"), "/out//song (3).mp3");  // the same file
  EXPECT_EQ(targets.Claim("/out/other.mp3", ".mp3"), "/out/other.mp3");
  EXPECT_EQ(targets.Claim("/out/song", ""), "/out/song");
  EXPECT_EQ(targets.Claim("/out/song", ""), "/out/song (2)");
  EXPECT_EQ(targets.Claim("/out/caf\xe9.mp3", ".mp3"), "/out/caf\xe9.mp3");
  EXPECT_EQ(targets.Claim("/out/caf\xe9.mp3", ".mp3"), "/out/caf\xe9 (2).mp3");
}

TEST(BatchTexts, StatesAndStatusLines) {
  struct StateCase {
    CJobState state;
    int percent;
    const char* text;
  };
  const StateCase states[] = {
      {CJobState::kWaiting, -1, ""},          {CJobState::kConverting, -1, "转换中"},
      {CJobState::kConverting, 0, "转换中 0%"}, {CJobState::kConverting, 37, "转换中 37%"},
      {CJobState::kConverted, -1, "OK"},      {CJobState::kFailed, -1, "失败"},
  };
  for (const StateCase& c : states)
    EXPECT_EQ(JobStateText(c.state, c.percent), QString::fromUtf8(c.text)) << c.text;

  using std::chrono::milliseconds;
  struct ReportCase {
    int converted, failed, total;
    milliseconds elapsed, remaining;
    bool stopped;
    const char* status;
    const char* end;
  };
  const ReportCase reports[] = {
      {0, 0, 32, milliseconds(400), milliseconds(-1), false, "正在转换: 已完成 0/32, 已用 0:00, 剩余 --:--",
       "所有操作已完成!"},
      {12, 1, 32, milliseconds(65999), milliseconds(9000), false, "正在转换: 已完成 13/32, 已用 1:05, 剩余 0:09",
       "所有操作已完成! 失败: 1"},
      {3, 0, 32, milliseconds(3723000), milliseconds(61000), true, "正在转换: 已完成 3/32, 已用 1:02:03, 剩余 1:01",
       "已停止, 已完成 3/32"},
      {3, 2, 32, milliseconds(1000), milliseconds(0), true, "正在转换: 已完成 5/32, 已用 0:01, 剩余 0:00",
       "已停止, 已完成 5/32 失败: 2"},
  };
  for (const ReportCase& c : reports) {
    CBatchReport report;
    report.converted = c.converted;
    report.failed = c.failed;
    report.total = c.total;
    report.elapsed = c.elapsed;
    report.remaining = c.remaining;
    report.stopped = c.stopped;
    EXPECT_EQ(BatchStatusText(report), QString::fromUtf8(c.status));
    EXPECT_EQ(BatchEndText(report), QString::fromUtf8(c.end));
  }
}

}  // namespace
