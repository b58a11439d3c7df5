// The converter's text rules: path splitting, the media-file test, the size
// column and the target path of a batch row.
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
    QString path;
    QString folder;
    QString name;
  };
  const Case cases[] = {
      {"/music/album/song.mp3", "/music/album/", "song.mp3"},
      {"C:\\music\\song.wav", "C:\\music\\", "song.wav"},
      {"a\\b/c\\d", "a\\b/", "c\\d"},  // "/" wins wherever it is
      {"/folder/", "/folder/", ""},
      {"/", "/", ""},
      {"abc", "a", "bc"},  // no separator: split after the first character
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
    QString folder;
    QString source;
    QString extension;
    QString target;
  };
  const Case cases[] = {
      {"/out", "/src/song.wav", ".mp3", "/out/song.mp3"},
      {"/out", "/src/clip.mpeg", ".mp3", "/out/clip..mp3"},  // only four characters go
      {"/out", "/src/mp3", ".mp3", "/out/.mp3"},
      {"/out", "/src/abcd", ".wav", "/out/.wav"},
      {"/out", "/src/song.wav", "", "/out/song"},
      {"/", "/src/song.wav", ".mp3", "//song.mp3"},
      {"/out/", "/src/song.wav", ".mp3", "/out//song.mp3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TargetPath(c.folder, c.source, c.extension), c.target) << c.source.toStdString();
}

TEST(BatchTargets, NumbersATargetThatAnEarlierRowWrote) {
  CBatchTargets targets;
  EXPECT_EQ(targets.Claim("/out/song.mp3", ".mp3"), "/out/song.mp3");
  targets.MarkWritten("/out/song.mp3");
  EXPECT_EQ(targets.Claim("/out/song.mp3", ".mp3"), "/out/song (2).mp3");
  EXPECT_EQ(targets.Claim("/out//song.mp3", ".mp3"), "/out//song (2).mp3");  // the same file
  targets.MarkWritten("/out/song (2).mp3");
  EXPECT_EQ(targets.Claim("/out/song.mp3", ".mp3"), "/out/song (3).mp3");
  EXPECT_EQ(targets.Claim("/out/other.mp3", ".mp3"), "/out/other.mp3");
  targets.MarkWritten("/out/song");
  EXPECT_EQ(targets.Claim("/out/song", ""), "/out/song (2)");
}

}  // namespace
