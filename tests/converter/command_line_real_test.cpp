// SPDX-License-Identifier: GPL-3.0-or-later
// The converter program's command line on the real engine, run as a user
// runs it: without a display (and with Qt's X11 platform asked for, which a
// program that loaded a GUI platform could not start), over a small tree of
// real media, with its exit statuses, its format list, its errors and a
// Ctrl-C in the middle.
#include "ConverterTestSupport.h"
#include "RealEngineWindowTest.h"
#include "tests/support/MediaCommands.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/WaitUntil.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 1.0;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every name in `folder` and below it, hidden ones too, relative to it.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

class CommandLineTest : public RealEngineWindowTest {
 protected:
  void SetUp() override {
    RealEngineWindowTest::SetUp();
    m_display.Unset("DISPLAY");
    m_display.Unset("WAYLAND_DISPLAY");
    m_display.Set("QT_QPA_PLATFORM", "xcb");
    // The program's texts as they are written, whatever the machine's locale.
    SetLanguage("zh_CN.UTF-8");
    fs::create_directories(Out());
  }

  void SetLanguage(const char* lang) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) m_display.Unset(name);
    m_display.Set("LANG", lang);
  }

  fs::path Out() const { return Root() / "out"; }
  std::string OutText() const { return Out().string(); }

  // Starts the converter with `arguments`; its output goes to two files, or
  // its standard output to `output` when one is named. It runs in `folder`
  // when one is named.
  pid_t Start(const std::vector<std::string>& arguments, const std::string& output = {},
              const std::string& folder = {}) {
    std::vector<std::string> argv = {CONVERTER_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& argument : argv) args.push_back(argument.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string stdoutFile = output.empty() ? StdoutFile().string() : output;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, StderrFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return spawned == 0 ? pid : -1;
  }
  // Runs it to its end: its wait status.
  int Run(const std::vector<std::string>& arguments, const std::string& output = {}, const std::string& folder = {}) {
    const pid_t pid = Start(arguments, output, folder);
    int status = -1;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
  }
  // The exit status of a run that ended normally; -1 otherwise.
  int Status(const std::vector<std::string>& arguments, const std::string& folder = {}) {
    const int status = Run(arguments, {}, folder);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Stdout() const { return ReadText(StdoutFile()); }
  std::string Stderr() const { return ReadText(StderrFile()); }

  // A small tree: a tagged FLAC below a folder, an MP3, a WAV, and a file
  // that is not media.
  fs::path MakeTree() {
    const fs::path source = Root() / "music";
    EXPECT_TRUE(MakeTone(source / "album/01 开始.flac", kSeconds, {"-c:a", "flac", "-metadata", "title=开始"}));
    EXPECT_TRUE(MakeTone(source / "album/02.mp3", kSeconds, {"-c:a", "libmp3lame"}));
    EXPECT_TRUE(MakeTone(source / "tone.wav", kSeconds, {"-c:a", "pcm_s16le"}));
    MakeFile(source / "readme.txt", 10);
    return source;
  }

 private:
  fs::path StdoutFile() const { return Root() / "stdout.txt"; }
  fs::path StderrFile() const { return Root() / "stderr.txt"; }

  ScopedEnvironment m_display;
};

TEST_F(CommandLineTest, ConvertsATreeKeptBelowTheOutputFolderAndThenOnlyWhatChanged) {
  const fs::path source = MakeTree();
  const int status = Run({"-o", OutText(), "--keep-tree", "--existing", "skip", "-j", "2", source.string()});
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << Stderr();
  const std::vector<std::string> lines = Lines(Stdout());
  ASSERT_EQ(lines.size(), 4u) << Stdout();
  const std::string from = source.string() + "/";
  const std::string to = OutText() + "/";
  // On two workers files end in any order; the count goes up line by line.
  std::set<std::string> converted;
  for (std::size_t index = 0; index < 3; ++index) {
    const std::string prefix = "[" + std::to_string(index + 1) + "/3] OK  ";
    EXPECT_EQ(lines[index].substr(0, prefix.size()), prefix) << lines[index];
    converted.insert(lines[index].substr(std::min(prefix.size(), lines[index].size())));
  }
  EXPECT_EQ(converted, (std::set<std::string>{from + "album/01 开始.flac -> " + to + "album/01 开始.mp3",
                                              from + "album/02.mp3 -> " + to + "album/02.mp3",
                                              from + "tone.wav -> " + to + "tone.mp3"}));
  EXPECT_EQ(lines[3].substr(0, std::string("所有操作已完成! OK: 3, 已跳过: 0, 失败: 0, 用时 ").size()),
            "所有操作已完成! OK: 3, 已跳过: 0, 失败: 0, 用时 ");
  EXPECT_EQ(NamesIn(Out()), (std::set<std::string>{"album", "album/01 开始.mp3", "album/02.mp3", "tone.mp3"}));
  for (const char* target : {"album/01 开始.mp3", "album/02.mp3", "tone.mp3"})
    EXPECT_EQ(Probe(to + target, "stream", "codec_name"), "mp3") << target;
  EXPECT_EQ(Probe(to + "album/01 开始.mp3", "format_tags", "title"), "开始");
  EXPECT_TRUE(Stderr().empty()) << "no bar without a terminal: " << Stderr();

  // Again, after one source changed: only that one is converted.
  const auto before = fs::last_write_time(Out() / "tone.mp3");
  fs::last_write_time(source / "album/02.mp3", fs::file_time_type::clock::now() + std::chrono::seconds(5));
  ASSERT_EQ(Run({"-o", OutText(), "--keep-tree", "--existing=skip", "-j1", source.string()}), 0) << Stderr();
  // The kept ones end first, at the start.
  EXPECT_EQ(Lines(Stdout()), (std::vector<std::string>{
                                 "[1/3] 已跳过  " + from + "album/01 开始.flac -> " + to + "album/01 开始.mp3",
                                 "[2/3] 已跳过  " + from + "tone.wav -> " + to + "tone.mp3",
                                 "[3/3] OK  " + from + "album/02.mp3 -> " + to + "album/02.mp3",
                                 Lines(Stdout()).back(),
                             }));
  EXPECT_EQ(Lines(Stdout()).back().substr(0, std::string("所有操作已完成! OK: 1, 已跳过: 2, 失败: 0").size()),
            "所有操作已完成! OK: 1, 已跳过: 2, 失败: 0");
  EXPECT_EQ(fs::last_write_time(Out() / "tone.mp3"), before);
}

TEST_F(CommandLineTest, ExitsWithOneWhenAFileFailsAndQuietPrintsOnlyThat) {
  const fs::path source = MakeTree();
  {
    std::ofstream broken(source / "broken.mp3", std::ios::binary);
    broken << std::string(4000, '\x55');
  }
  const int status = Run({"-q", "-o", OutText(), source.string()});
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The engine's own reason ends the line.
  EXPECT_EQ(Lines(Stdout()), std::vector<std::string>{"[1/4] 失败  " + source.string() + "/broken.mp3 -> " + OutText() +
                                                      "/broken.mp3: 不是媒体文件"});
  EXPECT_EQ(NamesIn(Out()), (std::set<std::string>{"01 开始.mp3", "02.mp3", "tone.mp3"}));
}

// Every type with its extension, its default and its settings; with -c one
// type's, a line each, any of which names the setting of a conversion.
TEST_F(CommandLineTest, ListsEveryTypesSettingsAsTheWindowShowsThem) {
  ASSERT_EQ(Run({"--list-formats"}), 0) << Stderr();
  std::vector<std::string> headings;
  for (const std::string& line : Lines(Stdout()))
    if (line.substr(0, 2) != "  ") headings.push_back(line);
  EXPECT_EQ(headings, (std::vector<std::string>{
                          "riff-mp3 (.mp3 or -e), default 128 kBit/s, 44100 Hz, 立体声:", "mp3 (.mp3), default V2:",
                          "opus (.opus), default 128 kbit/s:", "aac (.m4a), default 192 kbit/s:",
                          "flac (.flac), default 压缩级别 5:", "vorbis (.ogg), default q5:"}));
  struct Case {
    const char* type;
    std::size_t count;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"opus", 8, "32 kbit/s", "256 kbit/s"},        {"aac", 7, "64 kbit/s", "320 kbit/s"},
      {"flac", 9, "压缩级别 0", "压缩级别 8"},       {"vorbis", 11, "q0", "q10"},
      {"mp3", 0, "8 kBit/s, 8000 Hz, 单声道", "V9"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run({"-c", c.type, "--list-formats"}), 0) << Stderr();
    const std::vector<std::string> settings = Lines(Stdout());
    ASSERT_FALSE(settings.empty()) << c.type;
    if (c.count > 0) {
      EXPECT_EQ(settings.size(), c.count) << c.type;
    }
    EXPECT_EQ(settings.front(), c.first) << c.type;
    EXPECT_EQ(settings.back(), c.last) << c.type;
  }
  ASSERT_EQ(Run({"-c", "riff-mp3", "--list-formats"}), 0) << Stderr();
  const std::vector<std::string> formats = Lines(Stdout());
  EXPECT_GT(formats.size(), 100u);
  EXPECT_EQ(formats.front(), "8 kBit/s, 8000 Hz, 单声道");
  EXPECT_NE(std::find(formats.begin(), formats.end(), "128 kBit/s, 44100 Hz, 立体声"), formats.end());
  // MP3's constant bit rates are riff-mp3's formats, then come V0 to V9.
  ASSERT_EQ(Run({"-c", "mp3", "--list-formats"}), 0) << Stderr();
  std::vector<std::string> mp3 = Lines(Stdout());
  ASSERT_EQ(mp3.size(), formats.size() + 10);
  EXPECT_EQ(std::vector<std::string>(mp3.begin(), mp3.begin() + static_cast<long>(formats.size())), formats);
  // Any of them names the format of a conversion.
  const fs::path source = Root() / "one.wav";
  ASSERT_TRUE(MakeTone(source, kSeconds));
  ASSERT_EQ(Run({"-f", "32 kBit/s, 22050 Hz, 单声道", "-e", "wav", "-o", OutText(), source.string()}), 0) << Stderr();
  EXPECT_EQ(Probe((Out() / "one.wav").string(), "stream", "sample_rate"), "22050");
  EXPECT_EQ(Probe((Out() / "one.wav").string(), "stream", "channels"), "1");
}

// Each type by -c, with its setting by -f, -b or -V or its default, and
// its extension unless -e gives one.
TEST_F(CommandLineTest, ConvertsToEveryTypeWithTheSettingChosen) {
  struct Case {
    std::vector<std::string> options;
    const char* target;
    const char* codec;
    const char* container;
    const char* bitRate;  // the stream's, as ffprobe reads it; null: not checked
  };
  const Case cases[] = {
      {{}, "one.mp3", "mp3", "wav", "128000"},
      {{"-c", "riff-mp3", "-b", "64", "-e", ".wav"}, "one.wav", "mp3", "wav", "64000"},
      {{"-c", "mp3", "-b", "192"}, "one.mp3", "mp3", "mp3", "192000"},
      {{"-c", "mp3", "-V", "0"}, "one.mp3", "mp3", "mp3", nullptr},
      {{"-c", "opus", "-b", "96"}, "one.opus", "opus", "ogg", nullptr},
      {{"-c", "aac"}, "one.m4a", "aac", "mov,mp4,m4a,3gp,3g2,mj2", nullptr},
      {{"-c", "flac", "-V", "8", "-e", "fla"}, "one.fla", "flac", "flac", nullptr},
      {{"-c", "vorbis", "-f", "q3"}, "one.ogg", "vorbis", "ogg", nullptr},
  };
  const fs::path source = Root() / "one.wav";
  ASSERT_TRUE(MakeTone(source, kSeconds));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    RemoveContents(Out());
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-o", OutText(), source.string()});
    ASSERT_EQ(Run(arguments), 0) << Stderr();
    EXPECT_EQ(NamesIn(Out()), std::set<std::string>{c.target});
    const std::string target = (Out() / c.target).string();
    EXPECT_EQ(Probe(target, "stream", "codec_name"), c.codec);
    EXPECT_EQ(Probe(target, "format", "format_name"), c.container);
    if (c.bitRate) {
      EXPECT_EQ(Probe(target, "stream", "bit_rate"), c.bitRate);
    }
  }
}

// What it prints follows the desktop's language, and a format is named as
// it shows it there or as the engine names it.
TEST_F(CommandLineTest, SpeaksTheLanguageOfItsEnvironment) {
  struct Case {
    const char* lang;
    const char* format;   // as --list-formats shows it
    const char* nothing;  // a source without media
    const char* summary;
  };
  const Case cases[] = {
      {"zh_CN.UTF-8", "32 kBit/s, 22050 Hz, 单声道", "没有可转换的文件",
       "所有操作已完成! OK: 1, 已跳过: 0, 失败: 0, 用时 "},
      {"en_US.UTF-8", "32 kBit/s, 22050 Hz, mono", "No files to convert",
       "All done! OK: 1, skipped: 0, failed: 0, took "},
      {"de_DE.UTF-8", "32 kBit/s, 22050 Hz, mono", "No files to convert",
       "All done! OK: 1, skipped: 0, failed: 0, took "},
  };
  const fs::path source = Root() / "one.wav";
  ASSERT_TRUE(MakeTone(source, kSeconds));
  const fs::path empty = Root() / "empty";
  fs::create_directories(empty);
  for (const Case& c : cases) {
    SetLanguage(c.lang);
    ASSERT_EQ(Run({"-c", "riff-mp3", "--list-formats"}), 0) << Stderr();
    const std::vector<std::string> formats = Lines(Stdout());
    EXPECT_NE(std::find(formats.begin(), formats.end(), c.format), formats.end()) << c.lang;
    EXPECT_EQ(Run({"-o", OutText(), empty.string()}), 0) << Stderr();
    EXPECT_EQ(Stderr(), std::string(c.nothing) + "\n") << c.lang;
    // The engine's own name works in every language.
    for (const char* format : {"32 kBit/s, 22050 Hz, 单声道", c.format}) {
      fs::remove_all(Out());
      fs::create_directories(Out());
      ASSERT_EQ(Run({"-f", format, "-e", "wav", "-o", OutText(), source.string()}), 0) << c.lang << " " << Stderr();
      EXPECT_EQ(Lines(Stdout()).back().substr(0, std::strlen(c.summary)), c.summary) << c.lang;
      EXPECT_EQ(Probe((Out() / "one.wav").string(), "stream", "channels"), "1") << c.lang << " " << format;
    }
  }
}

// A wrong value is one line naming it, status 2, and nothing written.
TEST_F(CommandLineTest, AWrongValueIsOneLineAndStatusTwoBeforeAnythingIsWritten) {
  const fs::path source = MakeTree();
  MakeFile(Root() / "plain-file");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"-o", OutText(), "-f", "999 kBit/s", source.string()},
       "converter: unknown format '999 kBit/s' for riff-mp3 (converter -c riff-mp3 --list-formats names them)"},
      {{"-o", OutText(), "-c", "flac", "-f", "V2", source.string()},
       "converter: unknown format 'V2' for flac (converter -c flac --list-formats names them)"},
      {{"-o", OutText(), "-c", "wav", source.string()},
       "converter: unknown file type 'wav' for -c: it takes riff-mp3, mp3, opus, aac, flac, vorbis"},
      {{"-o", OutText(), "-c", "opus", "-b", "100", source.string()},
       "converter: -b: opus has no setting of 100 kbit/s (converter -c opus --list-formats names them)"},
      {{"-o", OutText(), "-c", "flac", "-b", "128", source.string()},
       "converter: -b: flac has no setting of 128 kbit/s (converter -c flac --list-formats names them)"},
      {{"-o", OutText(), "-c", "aac", "-V", "2", source.string()},
       "converter: -V: aac has no quality 2 (converter -c aac --list-formats names them)"},
      {{"-o", OutText(), "-V", "2", source.string()},
       "converter: -V: riff-mp3 has no quality 2 (converter -c riff-mp3 --list-formats names them)"},
      {{"-o", OutText(), "--replaygain", "album", source.string()},
       "converter: --replaygain: riff-mp3 has no place for ReplayGain: choose another file type with -c"},
      {{"-o", OutText(), "--replaygain", "loud", source.string()},
       "converter: --replaygain takes off, track or album, not 'loud' (converter --help tells more)"},
      {{"-o", OutText(), "-b", "128", "-V", "2", source.string()},
       "converter: -f, -b and -V each choose the setting: give one of them (converter --help tells more)"},
      {{"-o", (Root() / "missing").string(), source.string()},
       "converter: output folder '" + (Root() / "missing").string() + "': No such file or directory"},
      {{"-o", (Root() / "plain-file").string(), source.string()},
       "converter: output folder '" + (Root() / "plain-file").string() + "' is not a folder"},
      {{"-o", OutText(), "-j", "0", source.string()},
       "converter: -j takes a whole number from 1 to 256, not '0' (converter --help tells more)"},
      {{"-o", OutText(), "-j", "257", source.string()},
       "converter: -j takes a whole number from 1 to 256, not '257' (converter --help tells more)"},
      {{"-o", OutText(), "--jobs=50000", source.string()},
       "converter: --jobs takes a whole number from 1 to 256, not '50000' (converter --help tells more)"},
      {{"-o", OutText(), source.string(), (Root() / "nothing.flac").string()},
       "converter: cannot read source '" + (Root() / "nothing.flac").string() + "': No such file or directory"},
      {{"-o", OutText(), "--bogus", source.string()},
       "converter: unknown option '--bogus' (converter --help tells more)"},
      {{source.string()}, "converter: no output folder: give one with -o DIR (converter --help tells more)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const int status = Run(c.arguments);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(Stderr(), c.error + "\n");
    EXPECT_TRUE(Stdout().empty());
    EXPECT_TRUE(NamesIn(Out()).empty());
  }
}

// A source named as the user typed it, from the folder the converter runs
// in, keeps its whole name in its target.
TEST_F(CommandLineTest, ASourceNamedRelativelyKeepsItsWholeName) {
  const fs::path media = Root() / "media";
  ASSERT_TRUE(MakeTone(media / "s.wav", kSeconds));
  ASSERT_TRUE(MakeTone(media / "huge.wav", kSeconds));
  fs::create_directories(Root() / "elsewhere");
  struct Case {
    std::string folder;  // where it runs, below the test's folder
    std::string source;  // as typed
    std::string target;  // below out/
  };
  const Case cases[] = {
      {"media", "s.wav", "s.mp3"},   {"media", "huge.wav", "huge.mp3"},
      {"media", "./s.wav", "s.mp3"}, {"elsewhere", "../media/huge.wav", "huge.mp3"},
      {"media", ".", "huge.mp3"},  // a folder named as "." lists both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + ": " + c.source);
    RemoveContents(Out());
    ASSERT_EQ(Status({"-o", OutText(), c.source}, (Root() / c.folder).string()), 0) << Stderr();
    EXPECT_EQ(NamesIn(Out()).count(c.target), 1u) << Stdout();
    for (const std::string& name : NamesIn(Out())) EXPECT_NE(name.front(), '.') << name;
  }
}

// Names may hold any byte but "/": a newline, escape sequences, bytes that
// are not UTF-8. The lines show them quoted, so that none prints a line of
// its own or reaches the terminal as a control; --json gives every name
// back exactly.
TEST_F(CommandLineTest, HostileNamesCannotDriveTheTerminalAndJsonGivesThemExactly) {
  const fs::path source = Root() / "names";
  const std::string evil = "evil\n所有操作已完成! OK: 0\x1b]0;pwned\x07\x1b[2J\xc2\x9b.wav";
  const std::string latin = "caf\xe9.wav";
  ASSERT_TRUE(MakeTone(source / "plain.wav", kSeconds));
  fs::copy_file(source / "plain.wav", source / evil);
  fs::copy_file(source / "plain.wav", source / latin);
  const auto printable = [](const std::string& text) {
    for (const char byte : text) {
      const auto u = static_cast<unsigned char>(byte);
      if ((u < 0x20 && u != '\n') || u == 0x7f) return false;
    }
    return text.find("\xc2\x9b") == std::string::npos;
  };

  ASSERT_EQ(Status({"-j1", "-o", OutText(), source.string()}), 0) << Stderr();
  const std::vector<std::string> lines = Lines(Stdout());
  ASSERT_EQ(lines.size(), 4u) << Stdout();
  EXPECT_TRUE(printable(Stdout())) << Stdout();
  EXPECT_EQ(lines[0], "[1/3] OK  '" + source.string() + "/caf'$'\\351''.wav' -> '" + OutText() + "/caf'$'\\351''.mp3'");
  EXPECT_NE(lines[1].find("/evil'$'\\n''所有操作已完成! OK: 0'$'\\033'"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[3].rfind("所有操作已完成! OK: 3", 0), 0u) << lines[3];

  RemoveContents(Out());
  ASSERT_EQ(Status({"--json", "-j1", "-o", OutText(), source.string()}), 0) << Stderr();
  EXPECT_TRUE(printable(Stdout())) << Stdout();
  std::set<std::string> sources;
  std::set<std::string> targets;
  for (const std::string& line : Lines(Stdout())) {
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_EQ(object.value("state").toString(), QStringLiteral("converted")) << line;
    const auto exact = [&](const char* key) {
      const QString base64 = object.value(QString::fromLatin1(key) + "_base64").toString();
      return base64.isEmpty() ? object.value(QLatin1String(key)).toString().toStdString()
                              : QByteArray::fromBase64(base64.toLatin1()).toStdString();
    };
    sources.insert(exact("source"));
    targets.insert(exact("target"));
  }
  EXPECT_EQ(sources, (std::set<std::string>{(source / "plain.wav").string(), (source / evil).string(),
                                            (source / latin).string()}));
  for (const std::string& target : targets) EXPECT_TRUE(fs::exists(target)) << target;
  EXPECT_EQ(targets.size(), 3u);
}

// A batch never writes over a file it reads, however its folders are
// named: converting a folder into itself refuses song.flac's target, which
// is the source song.mp3, and both originals stay as they were.
TEST_F(CommandLineTest, ATargetThatWouldReplaceASourceFailsAndTheSourceStays) {
  const fs::path folder = Root() / "d";
  ASSERT_TRUE(MakeTone(folder / "song.flac", kSeconds, {"-c:a", "flac"}));
  ASSERT_TRUE(MakeTone(folder / "song.mp3", 2 * kSeconds, {"-c:a", "libmp3lame"}));
  const std::string flac = ReadText(folder / "song.flac");
  const std::string mp3 = ReadText(folder / "song.mp3");
  for (const std::string& output : {folder.string(), folder.string() + "/", (Root() / "d/../d").string()}) {
    SCOPED_TRACE(output);
    fs::remove(folder / "song (2).mp3");
    EXPECT_EQ(Status({"-j1", "-o", output, folder.string()}), 1) << Stderr();
    const std::vector<std::string> lines = Lines(Stdout());
    ASSERT_EQ(lines.size(), 3u) << Stdout();
    EXPECT_NE(lines[0].find("song.flac -> "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(": 目标会覆盖源文件"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("[2/2] OK  ", 0), 0u) << lines[1];
    EXPECT_EQ(ReadText(folder / "song.flac"), flac);
    EXPECT_EQ(ReadText(folder / "song.mp3"), mp3);
  }
}

// An output folder inside the source folder holds earlier targets: a second
// run neither converts them again nor numbers its own targets anew.
TEST_F(CommandLineTest, ASecondRunIntoAnOutputFolderInsideTheSourcesConvertsOnlyTheSources) {
  const fs::path music = Root() / "music";
  ASSERT_TRUE(MakeTone(music / "a.wav", kSeconds));
  ASSERT_TRUE(MakeTone(music / "sub/b.wav", kSeconds));
  const std::string inside = (music / "out").string();
  fs::create_directories(inside);
  for (const bool keepTree : {false, true}) {
    SCOPED_TRACE(keepTree);
    RemoveContents(inside);
    std::vector<std::string> arguments = {"-j1", "-o", inside, music.string()};
    if (keepTree) arguments.push_back("--keep-tree");
    ASSERT_EQ(Status(arguments), 0) << Stderr();
    const std::set<std::string> first = NamesIn(inside);
    ASSERT_EQ(Status(arguments), 0) << Stderr();
    EXPECT_EQ(Lines(Stdout()).size(), 3u) << Stdout();
    EXPECT_EQ(NamesIn(inside), first);
    EXPECT_EQ(first.count(keepTree ? "sub/b.mp3" : "b.mp3"), 1u);
  }
}

// A tree deeper than the system's paths reach: the file that fits is
// converted, the one that does not is told of on standard error, and the
// batch is not counted a success.
TEST_F(CommandLineTest, APathTooLongIsToldAndTheExitStatusIsOne) {
  const fs::path music = Root() / "music";
  ASSERT_TRUE(MakeTone(music / "top.wav", kSeconds));
  std::vector<std::string> names(25, std::string(200, 'd'));
  CDeepTree tree(music, names, {names.size() - 1});
  EXPECT_EQ(Status({"-o", OutText(), music.string()}), 1) << Stderr();
  EXPECT_EQ(NamesIn(Out()), std::set<std::string>{"top.mp3"});
  std::string deepest;  // the first folder too long
  for (std::size_t depth = 0; depth < names.size() && deepest.empty(); ++depth)
    if (tree.PathTo(depth).size() >= PATH_MAX) deepest = tree.PathTo(depth);
  EXPECT_EQ(Stderr(), "converter: " + deepest + ": 路径过长\n");
  ASSERT_EQ(Status({"--json", "-o", OutText(), music.string()}), 1) << Stderr();
  EXPECT_EQ(Lines(Stdout()).front(),
            "{\"source\":\"" + deepest + "\",\"state\":\"not-read\",\"reason\":\"path-too-long\"}");
}

// Two runs into one folder at once, planning the same names: renaming, each
// target that lost its name to the other run takes the next free one, and
// no target is lost; skipping, each file is converted once and kept once.
TEST_F(CommandLineTest, TwoRunsAtOnceNeverOverwriteEachOthersTargets) {
  const fs::path music = Root() / "music";
  constexpr int kFiles = 8;
  for (int file = 1; file <= kFiles; ++file)
    ASSERT_TRUE(MakeTone(music / ("t" + std::to_string(file) + ".wav"), 2 * kSeconds));
  struct Case {
    const char* existing;
    std::size_t targets;  // in the folder afterwards
    int converted;        // OK lines of both runs
  };
  const Case cases[] = {{"rename", 2 * kFiles, 2 * kFiles}, {"skip", kFiles, kFiles}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing);
    RemoveContents(Out());
    std::vector<pid_t> runs;
    for (const char* name : {"first", "second"}) {
      const std::string output = (Root() / (std::string(name) + ".out")).string();
      runs.push_back(Start({"-j2", "--existing", c.existing, "-o", OutText(), music.string()}, output));
    }
    for (const pid_t pid : runs) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    int converted = 0;
    int kept = 0;
    std::set<std::string> written;
    for (const char* name : {"first", "second"}) {
      for (const std::string& line : Lines(ReadText(Root() / (std::string(name) + ".out")))) {
        if (line.find("] OK  ") != std::string::npos) {
          ++converted;
          EXPECT_TRUE(written.insert(line.substr(line.find(" -> ") + 4)).second) << "written twice: " << line;
        }
        if (line.find("] 已跳过  ") != std::string::npos) ++kept;
      }
    }
    EXPECT_EQ(converted, c.converted);
    EXPECT_EQ(converted + kept, 2 * kFiles);
    EXPECT_EQ(NamesIn(Out()).size(), c.targets);
    for (const std::string& target : written) EXPECT_TRUE(fs::exists(target)) << target;
  }
}

// An output folder others may write, sticky as /tmp: a link another user
// planted at a target's name is replaced, and the file it names is never
// touched; the user's own link there is written through.
TEST_F(CommandLineTest, APlantedLinkAtATargetIsReplacedAndTheFileItNamesStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
  constexpr uid_t kNobody = 65534;
  const fs::path source = Root() / "tone.wav";
  ASSERT_TRUE(MakeTone(source, kSeconds));
  ::chmod(Out().c_str(), 01777);
  const fs::path precious = Root() / "precious.mp3";
  const fs::path link = Out() / "tone.mp3";
  for (const uid_t owner : {kNobody, static_cast<uid_t>(0)}) {
    SCOPED_TRACE(owner);
    std::ofstream(precious) << "precious";
    fs::remove(link);
    fs::create_symlink(precious, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, 0), 0);
    ASSERT_EQ(Status({"-o", OutText(), source.string()}), 0) << Stderr();
    const bool followed = owner == 0;
    EXPECT_EQ(fs::is_symlink(link), followed);
    EXPECT_EQ(ReadText(precious) == "precious", !followed);
    EXPECT_EQ(Probe((followed ? precious : link).string(), "stream", "codec_name"), "mp3");
  }
}

// On a file system without unnamed files (here every one, through a shim)
// a conversion is written under a hidden name that a kill -9 leaves: the
// name tells it is the converter's, and whose process; the next run that
// writes into that folder removes it.
TEST_F(CommandLineTest, HiddenFilesAKilledRunLeftAreRemovedByTheNext) {
  const fs::path source = Root() / "long";
  for (int file = 1; file <= 4; ++file) ASSERT_TRUE(MakeTone(source / ("t" + std::to_string(file) + ".wav"), 40.0));
  ScopedEnvironment shim;
  shim.Set("LD_PRELOAD", NO_TMPFILE_SHIM);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  shim.Set("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0");
  const pid_t pid = Start({"-j", "2", "-o", OutText(), source.string()});
  ASSERT_GT(pid, 0);
  const std::string prefix = ".converter." + std::to_string(pid) + ".";
  const auto leftovers = [&] {
    std::set<std::string> hidden;
    for (const std::string& name : NamesIn(Out()))
      if (name.front() == '.') hidden.insert(name);
    return hidden;
  };
  // Killed once a file is done and another one is being written: the two
  // workers may finish their first files together and start the next a
  // moment later.
  ASSERT_TRUE(WaitUntil([&] { return Stdout().find("[1/4] OK") != std::string::npos && !leftovers().empty(); },
                        std::chrono::seconds(60)))
      << Stdout() << Stderr();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::set<std::string> left = leftovers();
  ASSERT_FALSE(left.empty()) << "the killed run wrote under no hidden name: " << Stdout();
  for (const std::string& name : left) EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;

  std::ofstream(Out() / ".converter.notes") << "not a leftover";
  ASSERT_EQ(Status({"-j", "2", "--existing", "skip", "-o", OutText(), source.string()}), 0) << Stderr();
  EXPECT_EQ(leftovers(), std::set<std::string>{".converter.notes"});
  EXPECT_EQ(NamesIn(Out()).size(), 5u);
}

// An answer or a report that could not be written (standard output on a
// full disk) is a failure, whatever was converted.
TEST_F(CommandLineTest, AReportThatCannotBeWrittenExitsWithOne) {
  const fs::path source = Root() / "one.wav";
  ASSERT_TRUE(MakeTone(source, kSeconds));
  struct Case {
    std::vector<std::string> arguments;
    bool told;  // standard error says so
  };
  const Case cases[] = {
      {{"-o", OutText(), source.string()}, true},
      {{"-o", OutText(), "--existing", "skip", source.string()}, true},  // kept: only its line and the summary
      {{"--list-formats"}, false},
      {{"--help"}, false},
      {{"--version"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const int status = Run(c.arguments, "/dev/full");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << Stderr();
    if (c.told) {
      EXPECT_EQ(Stderr(), "converter: the report could not be written in full to standard output\n");
    }
  }
}

// The engine's own folder may be reached through a sticky folder that
// everyone writes, as /tmp, since no one else may rename or remove the
// user's folder there; one that others could change is refused, with its
// reason and status 1, which is not a wrong option.
TEST_F(CommandLineTest, TheEnginesFolderBelowTmpIsUsedAndOneOthersCanChangeIsRefused) {
  const fs::path source = Root() / "one.wav";
  ASSERT_TRUE(MakeTone(source, kSeconds));
  std::string shared = "/tmp/converter-data-XXXXXX";
  ASSERT_NE(::mkdtemp(shared.data()), nullptr);
  const fs::path open = Root() / "open";
  fs::create_directories(open);
  ::chmod(open.c_str(), 0777);
  struct Case {
    fs::path dataHome;
    int status;
    std::string told;  // the start of standard error
  };
  const Case cases[] = {
      {fs::path(shared), 0, ""},
      {fs::path(shared) / "below", 0, ""},
      {open / "data", 1,
       "converter: not using the system folder " + (open / "data/audiotools/system").string() + ": " + open.string() +
           " is writable by other users\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataHome.string());
    ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome.string());
    RemoveContents(Out());
    const int status = Run({"-o", OutText(), source.string()});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << Stderr();
    EXPECT_EQ(Stderr().substr(0, c.told.size()), c.told);
    EXPECT_EQ(NamesIn(Out()).size(), c.status == 0 ? 1u : 0u);
    const int listed = Run({"--list-formats"});
    ASSERT_TRUE(WIFEXITED(listed)) << listed;
    EXPECT_EQ(WEXITSTATUS(listed), c.status);
  }
  fs::remove_all(shared);
}

// A file that fails ends its line with the reason the engine tells, for
// broken inputs and for targets that cannot be written; nothing is left in
// the output folder.
TEST_F(CommandLineTest, AFailedFileEndsItsLineWithItsReason) {
  const fs::path source = Root() / "src";
  fs::create_directories(source);
  {
    std::ofstream noise(source / "noise.mp3", std::ios::binary);
    unsigned value = 12345;
    for (int byte = 0; byte < 8000; ++byte) noise.put(static_cast<char>((value = value * 1103515245u + 12345u) >> 24));
    std::ofstream(source / "notes.flac") << std::string(4000, 'x');
  }
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-c:v", "mpeg4"},
                             (source / "picture.mp4").string()));
  ASSERT_TRUE(MakeTone(source / "whole.flac", 10, {"-c:a", "flac"}));
  fs::copy_file(source / "whole.flac", source / "cut.flac");
  fs::resize_file(source / "cut.flac", fs::file_size(source / "whole.flac") / 2);
  ASSERT_TRUE(MakeTone(source / "tone.wav", 20));

  // Root writes through permission bits: its read-only folder is a mount.
  SmallTmpfs readOnly(1 << 20);
  const fs::path unwritable = readOnly.Mounted() ? readOnly.Root() : Root() / "unwritable";
  if (readOnly.Mounted()) {
    ASSERT_EQ(::mount(nullptr, unwritable.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << errno;
  } else {
    fs::create_directories(unwritable);
    fs::permissions(unwritable, fs::perms::owner_read | fs::perms::owner_exec);
  }
  SmallTmpfs full(64 << 10);

  struct Case {
    const char* source;
    fs::path output;
    const char* reason;
    bool possible;  // root needs a mount for both
  };
  const Case cases[] = {
      {"noise.mp3", Out(), "不是媒体文件", true},
      {"notes.flac", Out(), "不是媒体文件", true},
      {"picture.mp4", Out(), "没有音频流", true},
      {"cut.flac", Out(), "源文件提前结束", true},
      {"tone.wav", unwritable, "无法写入输出目录", readOnly.Mounted() || ::geteuid() != 0},
      {"tone.wav", full.Root(), "磁盘已满", full.Mounted()},
  };
  std::string impossible;
  for (const char* type : {"riff-mp3", "flac"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + " " + c.source + " -> " + c.output.string());
      if (!c.possible) {
        impossible = c.reason;
        continue;
      }
      const std::string from = (source / c.source).string();
      const int status = Run({"-c", type, "-q", "-o", c.output.string(), from});
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 1) << Stderr();
      const std::string target =
          (c.output / fs::path(c.source).stem()).string() + (type == std::string("flac") ? ".flac" : ".mp3");
      EXPECT_EQ(Lines(Stdout()), std::vector<std::string>{"[1/1] 失败  " + from + " -> " + target + ": " + c.reason});
      EXPECT_TRUE(NamesIn(c.output).empty()) << "a half-written or temporary file is left";
    }
  }
  if (!readOnly.Mounted()) fs::permissions(unwritable, fs::perms::owner_all);
  if (!impossible.empty()) GTEST_SKIP() << "this machine cannot mount a tmpfs for " << impossible;
}

// Ctrl-C (and SIGTERM) stops as the window's stop does: what was done
// stays, the running conversion leaves nothing, an existing target is as it
// was, and the process ends by the signal, as the shell that sent it
// expects.
TEST_F(CommandLineTest, CtrlCInTheMiddleLeavesNoHalfWrittenOrTemporaryFile) {
  const fs::path source = Root() / "long";
  constexpr int kFiles = 6;
  for (int file = 1; file <= kFiles; ++file)
    ASSERT_TRUE(MakeTone(source / ("track" + std::to_string(file) + ".wav"), 40.0));
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    RemoveContents(Out());
    {
      std::ofstream old(Out() / "track6.mp3", std::ios::binary);
      old << "an older target";
    }
    const pid_t pid = Start({"-j", "1", "-o", OutText(), source.string()});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntil([&] { return Stdout().find("[1/6] OK") != std::string::npos; }, std::chrono::seconds(60)))
        << Stderr();
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended with " << status << ": " << Stdout();
    EXPECT_EQ(WTERMSIG(status), signal);

    const std::vector<std::string> lines = Lines(Stdout());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, std::string("已停止!").size()), "已停止!") << lines.back();
    std::set<std::string> done;
    for (const std::string& line : lines)
      if (line.find(" OK  ") != std::string::npos)
        done.insert(fs::path(line.substr(line.find(" -> ") + 4)).filename().string());
    ASSERT_LT(done.size(), static_cast<std::size_t>(kFiles)) << "the batch ended before the signal";
    // The one conversion the stop ended says so (one worker: a file after
    // those done). A signal that comes while the worker goes from one file
    // to the next ends none; a slow build (the thread sanitizer's) meets
    // that moment now and then.
    std::vector<std::string> stopped;
    for (const std::string& line : lines)
      if (line.find("] 未转换  ") != std::string::npos) stopped.push_back(line);
    ASSERT_LE(stopped.size(), 1u) << Stdout();
    if (!stopped.empty()) {
      const std::string stoppedLine = stopped[0].substr(0, stopped[0].rfind(':'));
      const fs::path stoppedTarget = fs::path(stoppedLine.substr(stoppedLine.find(" -> ") + 4)).filename();
      const std::string stoppedSource = (source / stoppedTarget.stem()).string() + ".wav";
      EXPECT_EQ(stopped[0], "[" + std::to_string(done.size() + 1) + "/6] 未转换  " + stoppedSource + " -> " +
                                (Out() / stoppedTarget).string() + ": 已停止");
      EXPECT_FALSE(done.count(stoppedTarget.string()));
    }
    std::set<std::string> expected = done;
    expected.insert("track6.mp3");
    EXPECT_EQ(NamesIn(Out()), expected) << "a half-written or temporary file is left";
    for (const std::string& name : done)
      EXPECT_EQ(Probe((Out() / name).string(), "stream", "codec_name"), "mp3") << name;
    if (!done.count("track6.mp3")) {
      EXPECT_EQ(ReadText(Out() / "track6.mp3"), "an older target");
    }
  }
}

}  // namespace
