// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions through the layer's real graph: the WavDest module embedded in
// this program, the FFmpeg sources and compressors, the WAVE Parser and the
// File Writer. Fixtures are made with the ffmpeg command; ffprobe reads the
// results.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "MediaTools.h"
#include "RealEngineFixture.h"
#include "conversion/AudioConvert.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/win32/win32_guid.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Whether process `pid` has a file open in `folder`.
bool WritesIn(pid_t pid, const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path file = fs::read_symlink(entry.path(), error);
    if (!error && file.parent_path() == folder) return true;
  }
  return false;
}

class RealConversion : public RealEngineFixture {
 protected:
  // The position of the output format described as `name`, -1 when the
  // current codec has none.
  static int FormatIndex(AudioConvert& convert, const std::string& name) {
    for (int i = 0; i < convert.GetFormatCount(); ++i)
      if (convert.GetFormatName(i) == name) return i;
    return -1;
  }
  std::string Out(const std::string& name) const { return (m_root / "out" / name).string(); }
  std::string MakeWave(const std::string& name, int rate, int channels, double seconds) const {
    std::string path = (m_root / name).string();
    EXPECT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(rate, channels, seconds), "-c:a", "pcm_s16le"}, path));
    return path;
  }
};

struct OutputFormat {
  const char* name;
  int rate;
  int channels;
};
const OutputFormat kOutputFormats[] = {
    {"8 kBit/s, 8000 Hz, 单声道", 8000, 1},
    {"128 kBit/s, 44100 Hz, 立体声", 44100, 2},
    {"320 kBit/s, 48000 Hz, 立体声", 48000, 2},
};

struct Fixture {
  const char* name;  // also the file name
  int rate;
  int channels;
  std::vector<std::string> codec;  // ffmpeg's arguments after the inputs
  bool video = false;
};

std::ostream& operator<<(std::ostream& out, const Fixture& fixture) { return out << fixture.name; }

const Fixture kFixtures[] = {
    {"pcm8_mono_8000.wav", 8000, 1, {"-c:a", "pcm_u8"}},
    {"pcm8_stereo_11025.wav", 11025, 2, {"-c:a", "pcm_u8"}},
    {"pcm16_mono_22050.wav", 22050, 1, {"-c:a", "pcm_s16le"}},
    {"pcm16_stereo_44100.wav", 44100, 2, {"-c:a", "pcm_s16le"}},
    {"pcm16_stereo_48000.wav", 48000, 2, {"-c:a", "pcm_s16le"}},
    {"extra_chunks.wav", 44100, 2, {"-c:a", "pcm_s16le", "-write_bext", "1", "-metadata", "title=chunks"}},
    {"song.mp3", 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}},
    {"song.ogg", 44100, 2, {"-c:a", "libvorbis"}},
    {"song.flac", 48000, 2, {"-c:a", "flac"}},
    {"song.m4a", 44100, 2, {"-c:a", "aac", "-b:a", "96k"}},
    {"film.avi", 22050, 2, {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}, true},
    {"film.mpg", 44100, 2, {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}, true},
    {"song.wma", 44100, 2, {"-c:a", "wmav2", "-f", "asf"}},
};

class RealFixture : public RealConversion, public ::testing::WithParamInterface<Fixture> {};

TEST_P(RealFixture, ConvertsToMp3InWaveAtEachFormat) {
  const Fixture& fixture = GetParam();
  const std::string source = (m_root / fixture.name).string();
  std::vector<std::string> args;
  if (fixture.video) args = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=1.5"};
  args.insert(args.end(), {"-f", "lavfi", "-i", TestSignal(fixture.rate, fixture.channels, 1.5)});
  args.insert(args.end(), fixture.codec.begin(), fixture.codec.end());
  ASSERT_TRUE(MakeWithFfmpeg(args, source));
  // Some containers (AVI) give no duration for the stream, only their own.
  double sourceSeconds = std::atof(Probe(source, "stream", "duration").c_str());
  if (sourceSeconds <= 0) sourceSeconds = std::atof(Probe(source, "format", "duration").c_str());
  ASSERT_GT(sourceSeconds, 1.0);

  AudioConvert convert;
  ASSERT_EQ(convert.CurrentCodecName(), "");
  ASSERT_EQ(convert.PrepareConverter(), 1);
  ASSERT_EQ(convert.CurrentCodecName(), "MPEG Layer-3");
  for (const OutputFormat& format : kOutputFormats) {
    SCOPED_TRACE(format.name);
    const int index = FormatIndex(convert, format.name);
    ASSERT_GE(index, 0);
    const std::string target = Out(std::to_string(format.rate) + "_" + std::to_string(format.channels) + ".wav");
    ASSERT_EQ(convert.Convert(source, target, index), 1);
    EXPECT_EQ(Probe(target, "format", "format_name"), "wav");
    EXPECT_EQ(Probe(target, "stream", "codec_name"), "mp3");
    EXPECT_EQ(Probe(target, "stream", "sample_rate"), std::to_string(format.rate));
    EXPECT_EQ(Probe(target, "stream", "channels"), std::to_string(format.channels));
    // Within one MP3 frame (and the encoder's padding) of the source.
    const double seconds = std::atof(Probe(target, "format", "duration").c_str());
    EXPECT_NEAR(seconds, sourceSeconds, 2 * 1152.0 / format.rate + 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(FixtureSet, RealFixture, ::testing::ValuesIn(kFixtures), [](const auto& test) {
  std::string name = test.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

TEST_F(RealConversion, InstallsTheEmbeddedModuleByteForByte) {
  AudioConvert convert;
  EXPECT_EQ(convert.PrepareConverter(), 1);
  EXPECT_EQ(ReadFile(ModulePath()), ReadFile(WAVDEST_MODULE_FILE));
}

// The WavDest class is served by the module that the installation checked
// and loaded, not by whatever its folder's name leads to afterwards: with
// the system folder swapped for a link to a planted module, the filter is
// still created, the planted file is never mapped, and the next
// installation refuses the link.
TEST_F(RealConversion, WavDestComesFromTheCheckedModuleWhenTheFolderIsSwappedAfterwards) {
  AudioConvert convert;
  ASSERT_EQ(convert.PrepareConverter(), 1);
  const fs::path folder = SystemFolder();
  fs::create_directories(m_root / "planted");
  fs::copy_file(REGISTER_MODULE_FILE, m_root / "planted/wavdest.ax");
  fs::rename(folder, m_root / "checked");
  fs::create_directory_symlink(m_root / "planted", folder);

  CLSID wavDest{};
  ASSERT_EQ(
      UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>("3C78B8E2-6C4D-11D1-ADE2-0000F8754B99")), &wavDest),
      RPC_S_OK);
  ComPtr<IBaseFilter> filter;
  EXPECT_EQ(
      CoCreateInstance(wavDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()),
      S_OK);
  EXPECT_TRUE(filter);
  filter = nullptr;
  std::ifstream maps("/proc/self/maps");
  const std::string mapped{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  EXPECT_EQ(mapped.find((m_root / "planted").string()), std::string::npos);
  EXPECT_TRUE(Registrations().empty()) << "the planted module ran";

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(convert.PrepareConverter(), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(folder.string() + " is a symbolic link"), std::string::npos);
}

// The extension plays no part: an ".mp3" target holds RIFF/WAVE with the
// MP3 format tag.
TEST_F(RealConversion, Mp3NamedTargetHoldsRiffWave) {
  const std::string source = MakeWave("tone.wav", 44100, 2, 1.0);
  AudioConvert convert;
  const int index = FormatIndex(convert, "128 kBit/s, 44100 Hz, 立体声");
  ASSERT_GE(index, 0);
  const std::string target = Out("tone.mp3");
  ASSERT_EQ(convert.Convert(source, target, index), 1);
  const std::string bytes = ReadFile(target);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(static_cast<unsigned char>(bytes[20]) | static_cast<unsigned char>(bytes[21]) << 8, 0x55);
  std::uint32_t riffSize = 0;
  std::memcpy(&riffSize, bytes.data() + 4, 4);
  EXPECT_EQ(riffSize + 8, bytes.size());
  EXPECT_EQ(OutFolder(), std::vector<fs::path>{"tone.mp3"});
}

// Sources that cannot be converted give 0, leave an existing target as it
// was, and leave nothing else behind.
TEST_F(RealConversion, BadSourcesGiveZeroAndKeepTheTarget) {
  std::ofstream(m_root / "empty.wav");
  {
    std::mt19937 random(7);
    std::ofstream noise(m_root / "noise.mp3", std::ios::binary);
    for (int i = 0; i < 20000; ++i) noise.put(static_cast<char>(random()));
  }
  const std::string good = MakeWave("good.wav", 44100, 2, 1.0);
  {
    // An MP3 cut off in its header.
    ASSERT_TRUE(MakeWithFfmpeg({"-i", good, "-c:a", "libmp3lame"}, (m_root / "whole.mp3").string()));
    std::string whole = ReadFile(m_root / "whole.mp3");
    std::ofstream(m_root / "cut.mp3", std::ios::binary) << whole.substr(0, 40);
  }
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:d=1", "-c:v", "mpeg4"},
                             (m_root / "silent.avi").string()));
  AudioConvert convert;
  const int index = FormatIndex(convert, "128 kBit/s, 44100 Hz, 立体声");
  ASSERT_GE(index, 0);
  const std::string sources[] = {
      "",
      (m_root / "missing.wav").string(),
      (m_root / "empty.wav").string(),
      (m_root / "noise.mp3").string(),
      (m_root / "cut.mp3").string(),
      (m_root / "silent.avi").string(),
      m_root.string(),
  };
  const std::string target = Out("target.wav");
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "old target";
    EXPECT_EQ(convert.Convert(source, target, index), 0);
    EXPECT_EQ(ReadFile(target), "old target");
    EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});
  }
}

// A write that fails while the graph runs (here at a file size limit) ends
// the run with EC_ERRORABORT: the wait ends, and the old target stays.
TEST_F(RealConversion, WriteFailingWhileRunningGivesZeroAndKeepsTheTarget) {
  const std::string source = MakeWave("long.wav", 44100, 2, 5.0);
  AudioConvert convert;
  const int index = FormatIndex(convert, "320 kBit/s, 48000 Hz, 立体声");
  ASSERT_GE(index, 0);
  const std::string target = Out("target.wav");
  std::ofstream(target, std::ios::binary) << "old target";

  int result = -1;
  {
    ScopedFileSizeLimit limit(16384);
    ASSERT_TRUE(limit.Applied());
    result = convert.Convert(source, target, index);
  }

  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(target), "old target");
  EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});
}

// The target's permissions are those of the file it replaces, or of a new
// file (0666 less the umask).
TEST_F(RealConversion, TargetsKeepOrGetTheirPermissions) {
  const std::string source = MakeWave("tone.wav", 44100, 2, 0.5);
  AudioConvert convert;
  const int index = FormatIndex(convert, "128 kBit/s, 44100 Hz, 立体声");
  ASSERT_GE(index, 0);
  const std::string target = Out("target.wav");
  std::ofstream(target) << "old target";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(convert.Convert(source, target, index), 1);
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});

  fs::remove(target);
  const mode_t old = umask(027);
  const int result = convert.Convert(source, target, index);
  umask(old);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(ModeOf(target), 0640u);
}

// Names are bytes: a source and a target named in Latin-1 or GBK convert
// under exactly those bytes. The target gets the data (an existing one of
// that name is replaced, not emptied), and nothing else is left beside it.
TEST_F(RealConversion, NamesThatAreNotUtf8ConvertUnderTheirOwnBytes) {
  AudioConvert convert;
  const int index = FormatIndex(convert, "128 kBit/s, 44100 Hz, 立体声");
  ASSERT_GE(index, 0);
  const struct {
    const char* what;
    std::string source;
    std::vector<std::string> codec;
    std::string target;
  } cases[] = {
      {"Latin-1 MP3 to a Latin-1 target", "caf\xE9.mp3", {"-c:a", "libmp3lame", "-f", "mp3"}, "caf\xE9.wav"},
      {"GBK WAV to a GBK target",
       "\xD2\xF4\xC0\xD6.wav",
       {"-c:a", "pcm_s16le", "-f", "wav"},
       "\xD2\xF4\xC0\xD6 \xB8\xE8.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path source = m_root / c.source;
    std::vector<std::string> arguments = {"-f", "lavfi", "-i", TestSignal(44100, 2, 1.0)};
    arguments.insert(arguments.end(), c.codec.begin(), c.codec.end());
    ASSERT_TRUE(MakeWithFfmpeg(arguments, (m_root / "made").string()));
    fs::rename(m_root / "made", source);
    const std::string target = Out(c.target);
    for (bool existing : {false, true}) {
      if (existing) std::ofstream(target) << "old target";
      ASSERT_EQ(convert.Convert(source.string(), target, index), 1);
      EXPECT_EQ(Probe(target, "stream", "codec_name"), "mp3");
      EXPECT_NEAR(std::atof(Probe(target, "format", "duration").c_str()), 1.0, 0.1);
      EXPECT_EQ(OutFolder(), std::vector<fs::path>{c.target});
    }
    fs::remove(target);
  }
}

TEST_F(RealConversion, TargetFolderThatCannotTakeAFileGivesZero) {
  const std::string source = MakeWave("tone.wav", 44100, 2, 0.5);
  std::ofstream(m_root / "file") << "a file";
  AudioConvert convert;
  for (const fs::path& target : {m_root / "missing" / "target.wav", m_root / "file" / "target.wav"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(convert.Convert(source, target.string(), 0), 0);
  }
  EXPECT_FALSE(fs::exists(m_root / "missing"));
  EXPECT_EQ(ReadFile(m_root / "file"), "a file");
}

// What is written beside the target adds nothing to the length of its
// name: a source whose name fills NAME_MAX converts, to a new target and
// over an existing one.
TEST_F(RealConversion, ConvertsASourceWhoseNameFillsNameMax) {
  const std::string stem(NAME_MAX - 4, 'n');
  const std::string source = MakeWave(stem + ".wav", 44100, 2, 1.0);
  AudioConvert convert;
  const int index = FormatIndex(convert, "128 kBit/s, 44100 Hz, 立体声");
  ASSERT_GE(index, 0);
  const std::string target = Out(stem + ".mp3");
  for (const char* pass : {"new target", "existing target"}) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(convert.Convert(source, target, index), 1);
    EXPECT_EQ(OutFolder(), std::vector<fs::path>{stem + ".mp3"});
    const std::string bytes = ReadFile(target);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(static_cast<unsigned char>(bytes[20]) | static_cast<unsigned char>(bytes[21]) << 8, 0x55);
  }
}

// A conversion killed while it writes leaves the old target as it was and
// nothing beside it.
TEST_F(RealConversion, KilledConversionLeavesNothingBesideTheTarget) {
  const std::string source = MakeWave("long.wav", 48000, 2, 120.0);
  const std::string target = Out("target.wav");
  std::ofstream(target) << "old target";
  std::vector<std::string> argv = {CONVERT_CHILD_FILE, source, target, "320 kBit/s, 48000 Hz, 立体声"};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ), 0);

  bool writing = false;
  int status = 0;
  WaitUntil(
      [&] {
        writing = WritesIn(child, m_root / "out");
        return writing || waitpid(child, &status, WNOHANG) != 0;
      },
      std::chrono::seconds(60));
  if (writing) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(writing) << "the conversion ended before it was seen writing";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile(target), "old target");
  EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});
}

TEST_F(RealConversion, TargetThatIsTheSourceIsRefused) {
  const std::string source = MakeWave("tone.wav", 22050, 1, 1.0);
  const std::string before = ReadFile(source);
  AudioConvert convert;
  EXPECT_EQ(convert.Convert(source, source, 0), 0);
  EXPECT_EQ(convert.Convert(source, (m_root / "out" / ".." / "tone.wav").string(), 0), 0);
  EXPECT_EQ(ReadFile(source), before);
}

TEST_F(RealConversion, ConvertsOneFileAfterAnother) {
  const std::string first = MakeWave("first.wav", 44100, 2, 1.0);
  const std::string second = MakeWave("second.wav", 8000, 1, 2.0);
  AudioConvert convert;
  const int index = FormatIndex(convert, "8 kBit/s, 8000 Hz, 单声道");
  ASSERT_GE(index, 0);
  EXPECT_EQ(convert.Convert(first, Out("first.wav"), index), 1);
  EXPECT_EQ(convert.Convert(second, Out("second.wav"), index), 1);
  EXPECT_NEAR(std::atof(Probe(Out("first.wav"), "format", "duration").c_str()), 1.0, 0.3);
  EXPECT_NEAR(std::atof(Probe(Out("second.wav"), "format", "duration").c_str()), 2.0, 0.3);
}

TEST_F(RealConversion, ListsTheInstalledCompressors) {
  AudioConvert convert;
  ASSERT_GE(convert.GetCodecCount(), 1);
  EXPECT_EQ(convert.GetCodecName(0), "MPEG Layer-3");
  EXPECT_EQ(convert.FindCodec("mpeg layer-3"), 0);
  EXPECT_GT(convert.GetFormatCount(), 3);
}

}  // namespace
