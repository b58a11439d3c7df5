// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's options as a table: what each gives, and the one-line
// error that names what is wrong.
#include "converter/CCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Parse(std::vector<std::string> arguments, CCommandLineOptions& options, std::string& error) {
  arguments.insert(arguments.begin(), "converter");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(arguments.size()), argv.data(), options, error);
}

TEST(CommandLine, ReadsEveryOptionInEachSpelling) {
  struct Case {
    std::vector<std::string> arguments;
    QByteArray output;
    std::optional<QByteArray> format;
    QByteArray extension;
    int jobs;
    bool keepTree;
    CExistingTargets existing;
    bool quiet;
    std::vector<QByteArray> sources;
  };
  const auto kOverwrite = CExistingTargets::kOverwrite;
  const Case cases[] = {
      {{"-o", "out", "music"}, "out", std::nullopt, ".mp3", 0, false, kOverwrite, false, {"music"}},
      {{"--output=out", "-f", "8 kBit/s, 8000 Hz, 单声道", "a", "b"},
       "out",
       QByteArray("8 kBit/s, 8000 Hz, 单声道"),
       ".mp3",
       0,
       false,
       kOverwrite,
       false,
       {"a", "b"}},
      {{"-oout", "--format=x", "-e", "wav", "-j4", "--keep-tree", "--existing", "skip", "-q", "m"},
       "out",
       QByteArray("x"),
       ".wav",
       4,
       true,
       CExistingTargets::kSkip,
       true,
       {"m"}},
      {{"--output", "out", "--extension=.MP3", "--jobs=16", "--existing=rename", "--quiet", "m"},
       "out",
       std::nullopt,
       ".MP3",
       16,
       false,
       CExistingTargets::kRename,
       true,
       {"m"}},
      {{"-o", "out", "-e", "", "m"}, "out", std::nullopt, "", 0, false, kOverwrite, false, {"m"}},
      // "--" ends the options; "-" is a name.
      {{"-o", "out", "--", "-q", "--keep-tree", "-"},
       "out",
       std::nullopt,
       ".mp3",
       0,
       false,
       kOverwrite,
       false,
       {"-q", "--keep-tree", "-"}},
      {{"m", "-o", "caf\xe9", "n\xff"}, "caf\xe9", std::nullopt, ".mp3", 0, false, kOverwrite, false, {"m", "n\xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    CCommandLineOptions options;
    std::string error;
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
  }
}

TEST(CommandLine, AnswersHelpVersionAndTheFormatListWithoutAConversion) {
  struct Case {
    std::vector<std::string> arguments;
    CCommandLineOptions::Answer answer;
  };
  const Case cases[] = {
      {{"--help"}, CCommandLineOptions::Answer::kHelp},
      {{"--version"}, CCommandLineOptions::Answer::kVersion},
      {{"-j", "0", "--bogus", "--help", "--version"}, CCommandLineOptions::Answer::kHelp},  // whatever else is wrong
      {{"--list-formats"}, CCommandLineOptions::Answer::kListFormats},  // needs neither -o nor a source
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
  EXPECT_EQ(std::string(CommandLineHelp()).substr(0, 36), "usage: converter [OPTIONS] SOURCE...");
}

// What a file manager's "Open With" runs: the window, with the files it
// hands over (none from the menu), and nothing to set besides.
TEST(CommandLine, OpensTheWindowWithTheSourcesGiven) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<QByteArray> sources;
  };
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
  const Case cases[] = {
      {{"music"}, "no output folder: give one with -o DIR"},
      {{"-o", "out"}, "no SOURCE to convert"},
      {{"-o", "out", "-x", "m"}, "unknown option '-x'"},
      {{"-o", "out", "--jobz=2", "m"}, "unknown option '--jobz'"},
      {{"-o", "out", "m", "-j"}, "option '-j' needs a value"},
      {{"-o", "out", "--keep-tree=yes", "m"}, "option '--keep-tree' takes no value"},
      {{"-o", "out", "-j", "0", "m"}, "-j takes a whole number of at least 1, not '0'"},
      {{"-o", "out", "--jobs=-3", "m"}, "--jobs takes a whole number of at least 1, not '-3'"},
      {{"-o", "out", "-j", "two", "m"}, "-j takes a whole number of at least 1, not 'two'"},
      {{"-o", "out", "-j", "99999999999", "m"}, "-j takes a whole number of at least 1, not '99999999999'"},
      {{"-o", "out", "--existing", "keep", "m"}, "--existing takes overwrite, skip or rename, not 'keep'"},
      {{"-o", "out", "-e", "../x", "m"}, "the extension '../x' holds a '/'"},
      {{"--window", "-o", "out", "m"}, "--window takes only SOURCEs, not '-o'"},
      {{"--quiet", "--window", "m"}, "--window takes only SOURCEs, not '--quiet'"},
      {{"--window", "--list-formats"}, "--window takes only SOURCEs, not '--list-formats'"},
  };
  for (const Case& c : cases) {
    CCommandLineOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.arguments, options, error)) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(error, c.error) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
