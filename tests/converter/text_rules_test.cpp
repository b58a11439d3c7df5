// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's text rules: path splitting, the media-file test, the size
// column, the target path of a batch row and the batch's texts.
#include "converter/BatchTexts.h"
#include "converter/CBatchTargets.h"
#include "converter/CJsonTracker.h"
#include "converter/CMediaFileTest.h"
#include "converter/CommandLineTexts.h"
#include "converter/MediaExtension.h"
#include "converter/SizeText.h"
#include "converter/SplitPath.h"
#include "converter/TargetPath.h"
#include "converter/TerminalText.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {

// Every spelling of a path splits after its last "/": a bare name is all
// name, and a backslash is a byte of a name like any other.
TEST(SplitPath, SplitsAfterTheLastSlashInEverySpelling) {
  struct Case {
    QByteArray path;
    QByteArray folder;
    QByteArray name;
  };
  const Case cases[] = {
      {"song.flac", "", "song.flac"},  // bare
      {"s.flac", "", "s.flac"},
      {"h", "", "h"},
      {"./song.flac", "./", "song.flac"},
      {"../media/song.flac", "../media/", "song.flac"},
      {"/music/album/song.mp3", "/music/album/", "song.mp3"},  // absolute
      {"/folder/", "/folder/", ""},                            // trailing slash
      {"/", "/", ""},
      {"//song.flac", "//", "song.flac"},
      {"/music//song.flac", "/music//", "song.flac"},
      {"C:\\music\\song.wav", "", "C:\\music\\song.wav"},  // a backslash is no separator
      {"a\\b/c\\d", "a\\b/", "c\\d"},
      {"caf\xe9.flac", "", "caf\xe9.flac"},  // bytes that are not UTF-8
      {"/m\xfasica/caf\xe9.mp3", "/m\xfasica/", "caf\xe9.mp3"},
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
      {"song.MP3", true}, {"clip.mpeg", true},  {"tune.mid", true},  {"notes.txt", false},  {"wav", true},
      {"mp3", true},      {"sound.m4a", false}, {"movie.MPG", true}, {"movie.xmpeg", true}, {"movie.avi", true},
      {"a.wmv", true},    {"a.asf", true},      {"a.wma", false},    {"a.flac", false},     {"a.ogg", false},
      {"歌曲.WAV", true}, {"wav.txt", false},   {"x|.wm", true},  // the bars are part of the searched text
  };
  for (const Case& c : cases) EXPECT_EQ(IsMediaFileName(QString::fromUtf8(c.name)), c.media) << c.name;
}

// The scan's test: the old one, or a whole extension of the engine's list
// in any case; a name needs something before the dot to have one.
TEST(MediaFileTest, PassesTheOldTestOrAWholeExtensionOfTheEngine) {
  const CMediaFileTest media({"flac", "ogg", "m4a", "opus", "mkv"});
  const CMediaFileTest oldTestOnly;
  struct Case {
    const char* name;
    bool media;
    bool byOldTest;
  };
  const Case cases[] = {
      {"song.MP3", true, true},    {"clip.mpeg", true, true},    {"wav", true, true},
      {"notes.txt", false, false}, {"movie.xmpeg", true, true},  {"x|.wm", true, true},
      {"sound.m4a", true, false},  {"a.flac", true, false},      {"A.FLAC", true, false},
      {"song.Opus", true, false},  {"a.tar.ogg", true, false},   {"歌曲.mkv", true, false},
      {"flac", false, false},      {".flac", false, false},      {"a.xflac", false, false},
      {"a.fla", false, false},     {"a.flac.txt", false, false}, {"flac.txt", false, false},
      {"a.", false, false},        {"caf\xe9.ogg", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(media.IsMediaFile(c.name), c.media) << c.name;
    EXPECT_EQ(oldTestOnly.IsMediaFile(c.name), c.byOldTest) << c.name;
  }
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
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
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
      // Names listed by the engine's extensions lose theirs whole.
      {"/out", "/src/song.flac", ".mp3", "/out/song.mp3"},
      {"/out", "/src/Song.OPUS", ".mp3", "/out/Song.mp3"},
      {"/out", "/src/live.2024.webm", ".mp3", "/out/live.2024.mp3"},
      {"/out", "/src/\xe6\xad\x8c.m4a", ".mp3", "/out/\xe6\xad\x8c.mp3"},
      {"/out", "/src/movie.mpeg", ".mp3", "/out/movie..mp3"},  // the old test lists it: four characters still
      // A source named as the user typed it keeps its whole name.
      {"O", "s.flac", ".mp3", "O/s.mp3"},
      {"O", "huge.flac", ".mp3", "O/huge.mp3"},
      {"O", "./huge.flac", ".mp3", "O/huge.mp3"},
      {"O", "../huge.flac", ".mp3", "O/huge.mp3"},
      {"O", "caf\xe9.flac", ".mp3", "O/caf\xe9.mp3"},
      {"O", "a\\b.flac", ".mp3", "O/a\\b.mp3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TargetPath(c.folder, c.source, c.extension), c.target) << c.source.toStdString();
}

TEST(BatchTargets, NumbersATargetThatAnEarlierJobClaimed) {
  // The object remembers what was claimed, so these calls must stay in this order. The second
  // argument shows where the name ends, and the number goes in front of it.
  CBatchTargets targets;
  EXPECT_EQ(targets.Claim("/out/song.mp3", ".mp3"), "/out/song.mp3");
  EXPECT_EQ(targets.Claim("/out/song.mp3", ".mp3"), "/out/song (2).mp3");
  // A doubled slash is ignored when claims are compared but stays in the returned text.
  EXPECT_EQ(targets.Claim("/out//song.mp3", ".mp3"), "/out//song (3).mp3");  // the same file
  EXPECT_EQ(targets.Claim("/out/other.mp3", ".mp3"), "/out/other.mp3");
  // Without an extension this is another file than "song.mp3", so it starts unnumbered, and its
  // number later goes at the very end.
  EXPECT_EQ(targets.Claim("/out/song", ""), "/out/song");
  EXPECT_EQ(targets.Claim("/out/song", ""), "/out/song (2)");
  EXPECT_EQ(targets.Claim("/out/caf\xe9.mp3", ".mp3"), "/out/caf\xe9.mp3");
  EXPECT_EQ(targets.Claim("/out/caf\xe9.mp3", ".mp3"), "/out/caf\xe9 (2).mp3");
}

// Each name is tried once per batch, however many sources share it: a
// thousand sources of one name, with the first hundred numbers on disk
// already, ask the disk about each name once, not a hundred times each.
TEST(BatchTargets, TriesEachNumberOnceHoweverManySourcesShareAName) {
  constexpr int kSources = 1000;
  constexpr int kOnDisk = 100;  // song.mp3, song (2).mp3... song (100).mp3
  int asked = 0;
  const CBatchTargets::Taken onDisk = [&](const QByteArray& target) {
    ++asked;
    if (target == "/out/song.mp3") return true;
    for (int n = 2; n <= kOnDisk; ++n)
      if (target == "/out/song (" + QByteArray::number(n) + ").mp3") return true;
    return false;
  };
  CBatchTargets targets;
  QSet<QByteArray> claimed;
  for (int source = 0; source < kSources; ++source) claimed.insert(targets.Claim("/out/song.mp3", ".mp3", onDisk));
  EXPECT_EQ(claimed.size(), kSources);
  EXPECT_TRUE(claimed.contains("/out/song (101).mp3"));
  EXPECT_TRUE(claimed.contains("/out/song (" + QByteArray::number(kOnDisk + kSources) + ").mp3"));
  EXPECT_LE(asked, 2 * (kSources + kOnDisk));
  // A name a source has of its own still counts when the numbers reach it.
  CBatchTargets mixed;
  EXPECT_EQ(mixed.Claim("/out/a (2).mp3", ".mp3"), "/out/a (2).mp3");
  EXPECT_EQ(mixed.Claim("/out/a.mp3", ".mp3"), "/out/a.mp3");
  EXPECT_EQ(mixed.Claim("/out/a.mp3", ".mp3"), "/out/a (3).mp3");
  EXPECT_EQ(mixed.Claim("/out/a.mp3", ""), "/out/a.mp3 (2)");  // the same name under no extension
}

TEST(BatchTexts, StatesAndStatusLines) {
  struct StateCase {
    CJobState state;
    int percent;
    const char* text;
  };
  const StateCase states[] = {
      {CJobState::kWaiting, -1, ""},
      {CJobState::kConverting, -1, "转换中"},
      {CJobState::kConverting, 0, "转换中 0%"},
      {CJobState::kConverting, 37, "转换中 37%"},
      {CJobState::kConverted, -1, "OK"},
      {CJobState::kFailed, -1, "失败"},
      {CJobState::kSkipped, -1, "已跳过"},
  };
  for (const StateCase& c : states) EXPECT_EQ(JobStateText(c.state, c.percent), QString::fromUtf8(c.text)) << c.text;

  struct ReasonCase {
    ConversionFailure failure;
    const char* text;
  };
  const ReasonCase reasons[] = {
      {ConversionFailure::kNone, ""},
      {ConversionFailure::kNotMediaFile, "不是媒体文件"},
      {ConversionFailure::kNoAudioStream, "没有音频流"},
      {ConversionFailure::kSourceEndedEarly, "源文件提前结束"},
      {ConversionFailure::kOutputFolderNotWritable, "无法写入输出目录"},
      {ConversionFailure::kDiskFull, "磁盘已满"},
      {ConversionFailure::kSourceChanged, "转换时源文件被改动"},
      {ConversionFailure::kStopped, "已停止"},
      {ConversionFailure::kTargetIsSource, "目标会覆盖源文件"},
      {ConversionFailure::kOther, "转换失败"},
  };
  for (const ReasonCase& c : reasons) EXPECT_EQ(FailureText(c.failure), QString::fromUtf8(c.text)) << c.text;

  using std::chrono::milliseconds;
  struct ReportCase {
    int converted, failed, skipped, total;
    milliseconds elapsed, remaining;
    bool stopped;
    const char* status;
    const char* end;
  };
  const ReportCase reports[] = {
      {0, 0, 0, 32, milliseconds(400), milliseconds(-1), false, "正在转换: 已完成 0/32, 已用 0:00, 剩余 --:--",
       "所有操作已完成!"},
      {12, 1, 0, 32, milliseconds(65999), milliseconds(9000), false, "正在转换: 已完成 13/32, 已用 1:05, 剩余 0:09",
       "所有操作已完成! 失败: 1"},
      {3, 0, 0, 32, milliseconds(3723000), milliseconds(61000), true, "正在转换: 已完成 3/32, 已用 1:02:03, 剩余 1:01",
       "已停止, 已完成 3/32"},
      {3, 2, 0, 32, milliseconds(1000), milliseconds(0), true, "正在转换: 已完成 5/32, 已用 0:01, 剩余 0:00",
       "已停止, 已完成 5/32 失败: 2"},
      {2, 1, 4, 8, milliseconds(2000), milliseconds(500), false, "正在转换: 已完成 7/8, 已用 0:02, 剩余 0:00",
       "所有操作已完成! 已跳过: 4 失败: 1"},
  };
  for (const ReportCase& c : reports) {
    CBatchReport report;
    report.converted = c.converted;
    report.failed = c.failed;
    report.skipped = c.skipped;
    report.total = c.total;
    report.elapsed = c.elapsed;
    report.remaining = c.remaining;
    report.stopped = c.stopped;
    EXPECT_EQ(BatchStatusText(report), QString::fromUtf8(c.status));
    EXPECT_EQ(BatchEndText(report), QString::fromUtf8(c.end));
  }
}

// What the command line prints: a line per finished file with the paths'
// own bytes, the bar and the summary.
// A name that is printable text stays as it is; any other is quoted as a
// shell reads it back, so that it can print no line of its own and send
// the terminal no control sequence.
TEST(TerminalText, QuotesEveryNameThatIsNotPrintableTextAsAShellReadsIt) {
  struct Case {
    QByteArray name;
    QByteArray shown;
  };
  const Case cases[] = {
      {"song.flac", "song.flac"},
      {"01 开始.flac", "01 开始.flac"},
      {"it's here.wav", "it's here.wav"},
      {"emoji \xf0\x9f\x8e\xb5.wav", "emoji \xf0\x9f\x8e\xb5.wav"},  // four bytes, one character
      {"", ""},
      {"a\nb", "'a'$'\\n''b'"},
      {"\n", "$'\\n'"},
      {"tab\there\r", "'tab'$'\\t''here'$'\\r'"},
      {"\x1b]0;title\x07x", "$'\\033'']0;title'$'\\a''x'"},  // retitles a terminal
      {"\x1b[2J", "$'\\033''[2J'"},                          // clears it
      {"del\x7f", "'del'$'\\177'"},
      {"c1 \xc2\x9b"
       "2J",
       "'c1 '$'\\302\\233''2J'"},                          // CSI as a C1 control
      {"caf\xe9.mp3", "'caf'$'\\351''.mp3'"},              // Latin-1, not UTF-8
      {"cut \xe6\xad", "'cut '$'\\346\\255'"},             // a sequence cut short
      {"long \xc0\xaf", "'long '$'\\300\\257'"},           // an overlong "/"
      {"half \xed\xa0\x80", "'half '$'\\355\\240\\200'"},  // a surrogate
      {"it's\n", "'it'\\''s'$'\\n'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(TerminalText(c.name), c.shown);
    for (const char byte : TerminalText(c.name)) {
      const auto u = static_cast<unsigned char>(byte);
      EXPECT_TRUE(u >= 0x20 && u != 0x7f) << "a control byte is left: " << static_cast<int>(u);
    }
  }
  EXPECT_EQ(QuotedTerminalText("a b"), "'a b'");
  EXPECT_EQ(QuotedTerminalText("a\nb"), "'a'$'\\n''b'");
}

// One JSON object a file, whose names give back every byte: as text when
// they are UTF-8, and in base64 beside it when not.
TEST(JsonTracker, OneObjectPerFileWithEveryNameExact) {
  struct Case {
    std::string source;
    std::string target;
    CJobState state;
    ConversionFailure failure;
    const char* stateName;
    const char* reason;  // "" for none
  };
  const Case cases[] = {
      {"/m/a.flac", "/o/a.mp3", CJobState::kConverted, ConversionFailure::kNone, "converted", ""},
      {"/m/开始 \"x\".flac", "/o/开始 \"x\".mp3", CJobState::kSkipped, ConversionFailure::kNone, "skipped", ""},
      {"/m/caf\xe9.flac", "/o/caf\xe9.mp3", CJobState::kFailed, ConversionFailure::kDiskFull, "failed", "disk-full"},
      {"/m/a\n\x1b[2J\\.wav", "/o/a.mp3", CJobState::kFailed, ConversionFailure::kTargetIsSource, "failed",
       "target-is-source"},
      {"/m/\xc2\x9b\x7f.wav", "/o/x.mp3", CJobState::kConverted, ConversionFailure::kNone, "converted", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    CBatchJob job;
    job.source = c.source;
    job.target = c.target;
    const QByteArray line = CJsonTracker::JobObject(job, {0, c.state, -1, c.failure, c.target});
    for (const char byte : line) {
      const auto u = static_cast<unsigned char>(byte);
      EXPECT_TRUE(u >= 0x20 && u != 0x7f) << "a control byte in the line: " << static_cast<int>(u);
    }
    EXPECT_EQ(line.indexOf("\xc2\x9b"), -1) << "a C1 control is escaped";
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    for (const auto& [key, bytes] : {std::pair{"source", c.source}, std::pair{"target", c.target}}) {
      const QByteArray exact = QByteArray::fromStdString(bytes);
      const QString base64Key = QString::fromLatin1(key) + "_base64";
      if (QString::fromUtf8(exact).toUtf8() == exact) {
        EXPECT_EQ(object.value(QLatin1String(key)).toString().toUtf8(), exact);
        EXPECT_FALSE(object.contains(base64Key));
      } else {
        EXPECT_EQ(QByteArray::fromBase64(object.value(base64Key).toString().toLatin1()), exact);
        EXPECT_TRUE(object.value(QLatin1String(key)).toString().contains(QChar(0xFFFD)));
      }
    }
    EXPECT_EQ(object.value("state").toString(), QLatin1String(c.stateName));
    EXPECT_EQ(object.value("reason").toString(), QLatin1String(c.reason));
    EXPECT_EQ(object.contains("reason"), c.reason[0] != '\0');
  }
  const QByteArray problem = CJsonTracker::ProblemObject({"/m/locked\xff", CScanProblem::Kind::kUnreadableFolder, 13});
  const QJsonObject object = QJsonDocument::fromJson(problem).object();
  EXPECT_EQ(object.value("state").toString(), QStringLiteral("not-read"));
  EXPECT_EQ(object.value("reason").toString(), QStringLiteral("unreadable-folder"));
  EXPECT_EQ(QByteArray::fromBase64(object.value("source_base64").toString().toLatin1()), "/m/locked\xff");
}

TEST(CommandLineTexts, LinesBarAndSummary) {
  EXPECT_EQ(FinishedFileLine(12, 40, CJobState::kConverted, "in/a.flac", "out/a.mp3"),
            "[12/40] OK  in/a.flac -> out/a.mp3");
  EXPECT_EQ(FinishedFileLine(1, 2, CJobState::kFailed, "caf\xe9.mp3", "o/caf\xe9.mp3"),
            "[1/2] 失败  'caf'$'\\351''.mp3' -> 'o/caf'$'\\351''.mp3'");
  EXPECT_EQ(FinishedFileLine(1, 1, CJobState::kConverted, "a\n[1/1] OK  b.wav", "o/a.mp3"),
            "[1/1] OK  'a'$'\\n''[1/1] OK  b.wav' -> o/a.mp3");
  EXPECT_EQ(FinishedFileLine(2, 2, CJobState::kSkipped, "b.wav", "o/b.mp3"), "[2/2] 已跳过  b.wav -> o/b.mp3");
  EXPECT_EQ(FinishedFileLine(3, 9, CJobState::kFailed, "c.wav", "o/c.mp3", ConversionFailure::kDiskFull),
            "[3/9] 失败  c.wav -> o/c.mp3: 磁盘已满");
  EXPECT_EQ(FinishedFileLine(4, 9, CJobState::kFailed, "d.ogg", "o/d.mp3", ConversionFailure::kOther),
            "[4/9] 失败  d.ogg -> o/d.mp3: 转换失败");
  EXPECT_EQ(FinishedFileLine(5, 9, CJobState::kWaiting, "e.wav", "o/e.mp3", ConversionFailure::kStopped),
            "[5/9] 未转换  e.wav -> o/e.mp3: 已停止");

  CBatchReport report;
  report.total = 40;
  report.converted = 17;
  report.skipped = 1;
  report.share = 0.45;
  report.elapsed = std::chrono::milliseconds(12000);
  report.remaining = std::chrono::milliseconds(15500);
  EXPECT_EQ(ProgressBarLine(report, 20), "[#########-----------]  45% 18/40 0:12 剩余 0:15");
  report.remaining = std::chrono::milliseconds(-1);
  report.share = 0;
  EXPECT_EQ(ProgressBarLine(report, 4), "[----]   0% 18/40 0:12 剩余 --:--");

  report.failed = 2;
  EXPECT_EQ(SummaryLine(report), "所有操作已完成! OK: 17, 已跳过: 1, 失败: 2, 用时 0:12");
  report.stopped = true;
  EXPECT_EQ(SummaryLine(report), "已停止! OK: 17, 已跳过: 1, 失败: 2, 未转换: 20, 用时 0:12");
}

}  // namespace
