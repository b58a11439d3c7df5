// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's options as a table: what each gives, and the one-line
// error that names what is wrong.
#include "converter/CCommandLine.h"
#include "converter/SettingChoice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Checks how argument lists become options, answers or error texts, and how a bit rate or quality
// picks an entry from a list of settings. Each test walks a table of cases. All but the last send
// their rows through this helper, which turns a list of strings into the argc and argv a main
// function would receive and hands back the parser's result, with options and error filled in
// through the references. The options start fresh for each row, so a value left by one row cannot
// hide a missing default in the next.
bool Parse(std::vector<std::string> arguments, CCommandLineOptions& options, std::string& error) {
  // The first entry of argv is the program's name, so rows list only what follows it. It has to go
  // in before the pointers are gathered, because inserting moves the strings.
  arguments.insert(arguments.begin(), "converter");
  std::vector<char*> argv;
  // The pointers refer to this function's own copy of the strings, writable and alive until the
  // return, so the parser may reorder or alter argv without touching the caller's table.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // A null ends argv as it does for main, but it is not counted: for {"--help"} the count is 2
  // while argv holds three pointers.
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(arguments.size()), argv.data(), options, error);
}

TEST(CommandLine, ReadsEveryOptionInEachSpelling) {
  struct Case {
    std::vector<std::string> arguments;
    QByteArray output;
    std::optional<QByteArray> format;
    // No value means the option was absent, while an empty value means it was given as "": the row
    // with -e "" expects the second. A missing dot is added, so wav gives .wav, and .MP3 stays as
    // typed.
    std::optional<QByteArray> extension;
    // 0 stands for no -j given. It cannot clash with a typed number, since the parser refuses an
    // explicit 0.
    int jobs;
    bool keepTree;
    CExistingTargets existing;
    bool quiet;
    std::vector<QByteArray> sources;
  };
  const auto kOverwrite = CExistingTargets::kOverwrite;
  const auto kNone = std::nullopt;
  // Between them the rows cover a value in the next argument (-o out), attached to a short option
  // (-oout, -j4) and after an equals sign (--jobs=16). Sources may come before options, and the
  // bytes \xe9 and \xff, which are not valid UTF-8 here, must arrive unchanged.
  const Case cases[] = {
      {{"-o", "out", "music"}, "out", kNone, kNone, 0, false, kOverwrite, false, {"music"}},
      {{"--output=out", "-f", "8 kBit/s, 8000 Hz, 单声道", "a", "b"},
       "out",
       QByteArray("8 kBit/s, 8000 Hz, 单声道"),
       kNone,
       0,
       false,
       kOverwrite,
       false,
       {"a", "b"}},
      {{"-oout", "--format=x", "-e", "wav", "-j4", "--keep-tree", "--existing", "skip", "-q", "m"},
       "out",
       QByteArray("x"),
       QByteArray(".wav"),
       4,
       true,
       CExistingTargets::kSkip,
       true,
       {"m"}},
      {{"--output", "out", "--extension=.MP3", "--jobs=16", "--existing=rename", "--quiet", "m"},
       "out",
       kNone,
       QByteArray(".MP3"),
       16,
       false,
       CExistingTargets::kRename,
       true,
       {"m"}},
      {{"-o", "out", "-e", "", "m"}, "out", kNone, QByteArray(""), 0, false, kOverwrite, false, {"m"}},
      // "--" ends the options; "-" is a name.
      {{"-o", "out", "--", "-q", "--keep-tree", "-"},
       "out",
       kNone,
       kNone,
       0,
       false,
       kOverwrite,
       false,
       {"-q", "--keep-tree", "-"}},
      {{"m", "-o", "caf\xe9", "n\xff"}, "caf\xe9", kNone, kNone, 0, false, kOverwrite, false, {"m", "n\xff"}},
      {{"-o", "out", "-j256", "--json", "m"}, "out", kNone, kNone, 256, false, kOverwrite, false, {"m"}},
      {{"-o", "out", "--jobs", "1", "m"}, "out", kNone, kNone, 1, false, kOverwrite, false, {"m"}},
  };
  for (const Case& c : cases) {
    // Adds the row's arguments to any failure below, since the checks themselves do not say which
    // row they belong to.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    CCommandLineOptions options;
    std::string error;
    // A failed parse ends the whole test here, so later rows do not run; the options would mean
    // nothing to compare.
    ASSERT_TRUE(Parse(c.arguments, options, error)) << error;
    EXPECT_EQ(options.answer, CCommandLineOptions::Answer::kConvert);
    EXPECT_EQ(options.output, c.output);
    EXPECT_EQ(options.format, c.format);
    EXPECT_EQ(options.extension, c.extension);
    EXPECT_EQ(options.jobs, c.jobs);
    EXPECT_EQ(options.keepTree, c.keepTree);
    EXPECT_EQ(options.existing, c.existing);
    EXPECT_EQ(options.quiet, c.quiet);
    EXPECT_EQ(options.sources, c.sources);
    // What -c, -b, -V and --replaygain give when none is given.
    EXPECT_EQ(options.type, std::nullopt);
    EXPECT_EQ(options.kilobits, 0);
    // The default is -1 because 0 is a quality one can ask for, as -V0 does. For the bit rate 0
    // can mean absent, as the smallest accepted is 1.
    EXPECT_EQ(options.quality, -1);
    EXPECT_EQ(options.replayGain, CReplayGain::kOff);
    // The expected value comes from the row itself instead of a column. The search does not heed
    // "--", so a row with --json as a source name after it would expect the wrong answer.
    EXPECT_EQ(options.json, std::find(c.arguments.begin(), c.arguments.end(), "--json") != c.arguments.end());
  }
}

// The type, the setting by bit rate or quality, and ReplayGain.
TEST(CommandLine, ReadsTheTypeItsSettingAndReplayGain) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<QByteArray> type;
    int kilobits;
    int quality;
    CReplayGain replayGain;
  };
  // A row sets a bit rate or a quality, not both, as the parser refuses the pair. With -V0 both
  // numbers are 0, and only the quality differs from its default of -1.
  const Case cases[] = {
      {{"-c", "opus", "-b", "96"}, QByteArray("opus"), 96, -1, CReplayGain::kOff},
      {{"--codec=mp3", "-V0", "--replaygain", "album"}, QByteArray("mp3"), 0, 0, CReplayGain::kAlbum},
      {{"-cvorbis", "--vbr=10", "--replaygain=track"}, QByteArray("vorbis"), 0, 10, CReplayGain::kTrack},
      {{"--bitrate", "320", "--replaygain", "off"}, std::nullopt, 320, -1, CReplayGain::kOff},
      {{"-c", "flac", "-V", "8"}, QByteArray("flac"), 0, 8, CReplayGain::kOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = c.arguments;
    // A conversion needs an output folder and a source, so these are added to a copy of the row;
    // without them the parse would fail for a reason unrelated to the row.
    arguments.insert(arguments.end(), {"-o", "out", "m"});
    CCommandLineOptions options;
    std::string error;
    ASSERT_TRUE(Parse(arguments, options, error)) << error;
    EXPECT_EQ(options.type, c.type);
    EXPECT_EQ(options.kilobits, c.kilobits);
    EXPECT_EQ(options.quality, c.quality);
    EXPECT_EQ(options.replayGain, c.replayGain);
  }
}

TEST(CommandLine, AnswersHelpVersionAndTheFormatListWithoutAConversion) {
  struct Case {
    std::vector<std::string> arguments;
    CCommandLineOptions::Answer answer;
  };
  // Help wins over a bad -j, an unknown option and a later --version. It is also seen where -o
  // would expect its value, so "-o --help" does not name a folder.
  const Case cases[] = {
      {{"--help"}, CCommandLineOptions::Answer::kHelp},
      {{"--version"}, CCommandLineOptions::Answer::kVersion},
      {{"-j", "0", "--bogus", "--help", "--version"}, CCommandLineOptions::Answer::kHelp},  // whatever else is wrong
      {{"--list-formats"}, CCommandLineOptions::Answer::kListFormats},  // needs neither -o nor a source
      {{"-c", "flac", "--list-formats"}, CCommandLineOptions::Answer::kListFormats},
      {{"-o", "--help"}, CCommandLineOptions::Answer::kHelp},
  };
  for (const Case& c : cases) {
    CCommandLineOptions options;
    std::string error;
    EXPECT_TRUE(Parse(c.arguments, options, error)) << ::testing::PrintToString(c.arguments) << error;
    EXPECT_EQ(options.answer, c.answer) << ::testing::PrintToString(c.arguments);
  }
  CCommandLineOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"-o", "out", "--", "--help"}, options, error));
  EXPECT_EQ(options.answer, CCommandLineOptions::Answer::kConvert) << "after -- it is a name";
  // The compared text is exactly 36 characters long; changing the usage line means changing the
  // number as well.
  EXPECT_EQ(std::string(CommandLineHelp()).substr(0, 36), "usage: converter [OPTIONS] SOURCE...");
}

// One shard of a batch that several runs share; the whole batch without.
TEST(CommandLine, ReadsTheShardOfABatch) {
  struct Case {
    std::vector<std::string> arguments;
    int index;
    int count;
  };
  // The index counts from 0, so 2/3 is the last of three shards, and the default 0/1 is the only
  // shard of one.
  const Case cases[] = {
      {{"-o", "out", "m"}, 0, 1},
      {{"-o", "out", "--shard", "0/3", "m"}, 0, 3},
      {{"--shard=2/3", "-o", "out", "m"}, 2, 3},
  };
  for (const Case& c : cases) {
    CCommandLineOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.arguments, options, error)) << ::testing::PrintToString(c.arguments) << error;
    EXPECT_EQ(options.shard.index, c.index) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.shard.count, c.count) << ::testing::PrintToString(c.arguments);
  }
}

// What a file manager's "Open With" runs: the window, with the files it
// hands over (none from the menu), and nothing to set besides.
TEST(CommandLine, OpensTheWindowWithTheSourcesGiven) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<QByteArray> sources;
  };
  // No row gives an output folder, and the first has no source either: both are required for a
  // conversion but not here. After "--" a second --window is a source name.
  const Case cases[] = {
      {{"--window"}, {}},
      {{"--window", "/music/a.flac", "/music/b c.ogg"}, {"/music/a.flac", "/music/b c.ogg"}},
      {{"a.flac", "--window"}, {"a.flac"}},
      {{"--window", "--", "-a.flac", "--window"}, {"-a.flac", "--window"}},
  };
  for (const Case& c : cases) {
    CCommandLineOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.arguments, options, error)) << ::testing::PrintToString(c.arguments) << error;
    EXPECT_EQ(options.answer, CCommandLineOptions::Answer::kWindow) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.sources, c.sources) << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, NamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // Messages name the option as typed, -j or --jobs, and without its attached value, as in
  // '--jobz'. Control characters are shown in shell quoting, so a newline and an escape become
  // $'\n\033' and the message stays on one line. 99999999999 does not fit a 32-bit int and must be
  // refused, not wrapped into range. A value may begin with a dash: -V takes -1 and then rejects
  // it.
  const Case cases[] = {
      {{"music"}, "no output folder: give one with -o DIR"},
      {{"-o", "out"}, "no SOURCE to convert"},
      {{"-o", "out", "-x", "m"}, "unknown option '-x'"},
      {{"-o", "out", "--jobz=2", "m"}, "unknown option '--jobz'"},
      {{"-o", "out", "m", "-j"}, "option '-j' needs a value"},
      {{"-o", "out", "--keep-tree=yes", "m"}, "option '--keep-tree' takes no value"},
      {{"-o", "out", "-j", "0", "m"}, "-j takes a whole number from 1 to 256, not '0'"},
      {{"-o", "out", "--jobs=-3", "m"}, "--jobs takes a whole number from 1 to 256, not '-3'"},
      {{"-o", "out", "-j", "two", "m"}, "-j takes a whole number from 1 to 256, not 'two'"},
      {{"-o", "out", "-j", "257", "m"}, "-j takes a whole number from 1 to 256, not '257'"},
      {{"-o", "out", "-j50000", "m"}, "-j takes a whole number from 1 to 256, not '50000'"},
      {{"-o", "out", "-j", "x\n\x1b[2J", "m"}, "-j takes a whole number from 1 to 256, not 'x'$'\\n\\033''[2J'"},
      {{"-o", "out", "-j", "99999999999", "m"}, "-j takes a whole number from 1 to 256, not '99999999999'"},
      {{"-o", "out", "--existing", "keep", "m"}, "--existing takes overwrite, skip or rename, not 'keep'"},
      {{"-o", "out", "-e", "../x", "m"}, "the extension '../x' holds a '/'"},
      {{"-o", "out", "--shard", "3/3", "m"}, "--shard takes K/N, whole numbers with 0 <= K < N, not '3/3'"},
      {{"-o", "out", "--shard=1", "m"}, "--shard takes K/N, whole numbers with 0 <= K < N, not '1'"},
      {{"--window", "-o", "out", "m"}, "--window takes only SOURCEs, not '-o'"},
      {{"--quiet", "--window", "m"}, "--window takes only SOURCEs, not '--quiet'"},
      {{"--window", "--list-formats"}, "--window takes only SOURCEs, not '--list-formats'"},
      {{"-o", "out", "-b", "0", "m"}, "-b takes a bit rate in kbit/s, a whole number of at least 1, not '0'"},
      {{"-o", "out", "--bitrate=128k", "m"},
       "--bitrate takes a bit rate in kbit/s, a whole number of at least 1, not '128k'"},
      {{"-o", "out", "-V", "-1", "m"}, "-V takes a quality, a whole number of at least 0, not '-1'"},
      {{"-o", "out", "--vbr=q5", "m"}, "--vbr takes a quality, a whole number of at least 0, not 'q5'"},
      {{"-o", "out", "-b", "128", "-V", "2", "m"}, "-f, -b and -V each choose the setting: give one of them"},
      {{"-o", "out", "-f", "V2", "--bitrate=128", "m"}, "-f, -b and -V each choose the setting: give one of them"},
      {{"-o", "out", "--replaygain", "loud", "m"}, "--replaygain takes off, track or album, not 'loud'"},
      {{"-o", "out", "-c", "m"}, "no SOURCE to convert"},  // -c took "m"
      {{"-o", "out", "m", "--codec"}, "option '--codec' needs a value"},
  };
  for (const Case& c : cases) {
    CCommandLineOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.arguments, options, error)) << ::testing::PrintToString(c.arguments);
    // The text is compared whole, so any rewording of a message has to be made here too.
    EXPECT_EQ(error, c.error) << ::testing::PrintToString(c.arguments);
  }
}

// -b and -V name a setting by its bit rate or its quality: of MP3's
// constant bit rates, each at its own rate and channels, the CD's shape.
TEST(CommandLine, TheBitRateOrQualityNamesOneSetting) {
  // The numbers after the name are bit rate, quality, sample rate and channels, with 0 and -1
  // marking no bit rate and no quality. The wanted 128 entry is third of four, so taking the first
  // match would fail.
  const std::vector<COutputSetting> mp3 = {{"128 kBit/s, 22050 Hz, 立体声", 128, -1, 22050, 2},
                                           {"128 kBit/s, 44100 Hz, 单声道", 128, -1, 44100, 1},
                                           {"128 kBit/s, 44100 Hz, 立体声", 128, -1, 44100, 2},
                                           {"128 kBit/s, 48000 Hz, 立体声", 128, -1, 48000, 2},
                                           {"64 kBit/s, 22050 Hz, 单声道", 64, -1, 22050, 1},
                                           {"V0", 0, 0},
                                           {"V2", 0, 2}};
  const std::vector<COutputSetting> opus = {{"96 kbit/s", 96}, {"128 kbit/s", 128}};
  const std::vector<COutputSetting> flac = {{"level 0", 0, 0}, {"level 5", 0, 5}};
  struct Case {
    const std::vector<COutputSetting>* settings;
    int kilobits;  // 0: by quality
    int quality;
    const char* chosen;  // null: none
  };
  // Matches are exact: 96 finds nothing in the MP3 list even though 64 and 128 are there. A list
  // without qualities, such as opus, gives none for a quality, and flac gives none for a bit rate.
  const Case cases[] = {
      {&mp3, 128, -1, "128 kBit/s, 44100 Hz, 立体声"},
      {&mp3, 64, -1, "64 kBit/s, 22050 Hz, 单声道"},  // the only one of its rate
      {&mp3, 96, -1, nullptr},
      {&mp3, 0, 2, "V2"},
      {&mp3, 0, 9, nullptr},
      {&opus, 128, -1, "128 kbit/s"},
      {&opus, 0, 5, nullptr},
      {&flac, 0, 5, "level 5"},
      {&flac, 128, -1, nullptr},
  };
  for (const Case& c : cases) {
    const COutputSetting* chosen =
        c.kilobits > 0 ? SettingOfBitRate(*c.settings, c.kilobits) : SettingOfQuality(*c.settings, c.quality);
    // Null becomes "none" on both sides, so a missing setting can be compared and printed without
    // following a null pointer. No entry in the lists bears that name.
    EXPECT_EQ(chosen ? chosen->name : "none", c.chosen ? c.chosen : "none") << c.kilobits << " " << c.quality;
  }
}

}  // namespace
