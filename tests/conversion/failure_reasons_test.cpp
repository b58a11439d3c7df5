// SPDX-License-Identifier: GPL-3.0-or-later
// Why a conversion failed, as the engine tells it (AudioConvert::LastFailure):
// broken inputs and unwritable targets against their reasons, for the
// RIFF/WAVE output and an audio file type alike; and sources whose audio
// ends before its time: one cut short while it converts, FLAC and WAVE
// files whose header claims much more than they hold, against honest files
// whose stated length is only a guess (VBR MP3 without a Xing frame), WAVEs
// a little short, and those whose data size says nothing (as streaming
// writers leave it), which convert.
#include "MediaTools.h"
#include "RealEngineFixture.h"
#include "conversion/AudioConvert.h"
#include "conversion/CConversionControl.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/WaitUntil.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* Name(ConversionFailure failure) {
  switch (failure) {
    case ConversionFailure::kNone:
      return "none";
    case ConversionFailure::kNotMediaFile:
      return "not a media file";
    case ConversionFailure::kNoAudioStream:
      return "no audio stream";
    case ConversionFailure::kSourceEndedEarly:
      return "the source ended early";
    case ConversionFailure::kOutputFolderNotWritable:
      return "cannot write the output folder";
    case ConversionFailure::kDiskFull:
      return "disk full";
    case ConversionFailure::kSourceChanged:
      return "the source changed while converting";
    case ConversionFailure::kStopped:
      return "stopped";
    case ConversionFailure::kTargetIsSource:
      return "the target would replace a source";
    case ConversionFailure::kNoWorker:
      return "no worker could be started";
    case ConversionFailure::kTargetExists:
      return "a file took the target's name";
    case ConversionFailure::kOther:
      return "other";
  }
  return "?";
}

class FailureReasons : public RealEngineFixture {
 protected:
  std::string Path(const std::string& name) const { return (m_root / name).string(); }

  std::string Signal(const std::string& name, double seconds, const std::vector<std::string>& codec) const {
    std::vector<std::string> args = {"-f", "lavfi", "-i", TestSignal(44100, 2, seconds)};
    args.insert(args.end(), codec.begin(), codec.end());
    EXPECT_TRUE(MakeWithFfmpeg(args, Path(name))) << name;
    return Path(name);
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // What converting `source` to `target` as `output` says.
  ConversionFailure Convert(const std::string& source, const std::string& target, const std::string& type) {
    ConversionOutput output;
    output.type = type;
    if (type == "flac") output.setting = "level 0";
    AudioConvert convert;
    const int result = convert.Convert(source, target, output);
    EXPECT_EQ(result == 1, convert.LastFailure() == ConversionFailure::kNone);
    return convert.LastFailure();
  }
};

TEST_F(FailureReasons, BrokenInputsAndUnwritableTargetsSayWhy) {
  std::string noise(64 * 1024, '\0');
  std::mt19937 random(11);
  for (char& byte : noise) byte = static_cast<char>(random());
  Write("noise.mp3", noise);
  Write("notes.flac", "These are notes, not a sound.\n");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:d=1", "-c:v", "mpeg4"},
                             Path("silent-video.mp4")));
  const std::string good = Signal("good.flac", 1.0, {"-c:a", "flac"});
  Write("a-file", "");

  struct Case {
    const char* what;
    std::string source;
    std::string target;
    ConversionFailure expected;
  };
  const std::string out = (m_root / "out").string();
  const Case cases[] = {
      {"noise", Path("noise.mp3"), out + "/noise", ConversionFailure::kNotMediaFile},
      {"text", Path("notes.flac"), out + "/notes", ConversionFailure::kNotMediaFile},
      {"video without audio", Path("silent-video.mp4"), out + "/video", ConversionFailure::kNoAudioStream},
      {"source gone", Path("gone.flac"), out + "/gone", ConversionFailure::kSourceChanged},
      {"no output folder", good, out + "/missing/good", ConversionFailure::kOutputFolderNotWritable},
      {"output folder is a file", good, Path("a-file") + "/good", ConversionFailure::kOutputFolderNotWritable},
      {"target is the source", good, good, ConversionFailure::kTargetIsSource},
  };
  for (const char* type : {"riff-mp3", "flac"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + ": " + c.what);
      EXPECT_STREQ(Name(Convert(c.source, c.target, type)), Name(c.expected));
    }
  }
  EXPECT_TRUE(OutFolder().empty());
  EXPECT_STREQ(Name(Convert(good, out + "/good.flac", "flac")), "none");
}

TEST_F(FailureReasons, AFullDiskIsDiskFull) {
  SmallTmpfs small(128 * 1024);
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  // Noise: no coder makes it small enough to fit.
  const std::string source = Path("noise.wav");
  ASSERT_TRUE(
      MakeWithFfmpeg({"-f", "lavfi", "-i", "anoisesrc=a=0.9:d=20:r=44100", "-ac", "2", "-c:a", "pcm_s16le"}, source));
  for (const char* type : {"riff-mp3", "flac"}) {
    SCOPED_TRACE(type);
    EXPECT_STREQ(Name(Convert(source, small.Path("full"), type)), "disk full");
    EXPECT_TRUE(fs::is_empty(small.Root()));
  }
}

TEST_F(FailureReasons, AStoppedConversionIsStopped) {
  const std::string source = Signal("short.flac", 1.0, {"-c:a", "flac"});
  CConversionControl control;
  control.Stop();
  for (const char* type : {"riff-mp3", "flac"}) {
    SCOPED_TRACE(type);
    ConversionOutput output;
    output.type = type;
    AudioConvert convert;
    EXPECT_EQ(convert.Convert(source, Path("out/short"), output, &control), 0);
    EXPECT_STREQ(Name(convert.LastFailure()), "stopped");
  }
}

// A source cut short while it converts: the conversion fails as changed,
// and nothing of it is left.
TEST_F(FailureReasons, ASourceCutShortWhileConvertingHasChanged) {
  const std::string source = Signal("long.flac", 240.0, {"-c:a", "flac"});
  const auto size = fs::file_size(source);
  for (const char* type : {"riff-mp3", "mp3"}) {
    SCOPED_TRACE(type);
    const std::string copy = Path(std::string("cut-") + type + ".flac");
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    CConversionControl control;
    std::thread cutter([&] {
      WaitUntil([&] { return control.Progress() > 0.01; }, std::chrono::seconds(120));
      ASSERT_EQ(::truncate(copy.c_str(), static_cast<off_t>(size / 3)), 0);
    });
    ConversionOutput output;
    output.type = type;
    AudioConvert convert;
    const int result = convert.Convert(copy, Path(std::string("out/cut.") + type), output, &control);
    cutter.join();
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(Name(convert.LastFailure()), "the source changed while converting");
    EXPECT_TRUE(OutFolder().empty());
  }
}

// A file that takes the target's name while the conversion runs is
// replaced only when the conversion is to replace: otherwise it stays, the
// conversion says so, and nothing else is left behind. Every writer's last
// step keeps to it, ReplayGain's second pass included.
TEST_F(FailureReasons, AFileThatTakesTheNameMeanwhileIsKeptUnlessReplacing) {
  // Long enough that the name is taken well before the end.
  const std::string source = Signal("long.flac", 240.0, {"-c:a", "flac"});
  struct Case {
    const char* type;
    bool replayGain;
  };
  const Case types[] = {{"riff-mp3", false}, {"flac", false}, {"mp3", true}};
  for (const Case& c : types) {
    for (const TargetCommit commit : {TargetCommit::kNew, TargetCommit::kReplace}) {
      SCOPED_TRACE(std::string(c.type) + (commit == TargetCommit::kNew ? ", kept" : ", replaced"));
      fs::remove_all(m_root / "out");
      fs::create_directories(m_root / "out");
      const std::string target = Path("out/target");
      CConversionControl control;
      std::thread planter([&] {
        WaitUntil([&] { return control.Progress() > 0.01; }, std::chrono::seconds(120));
        std::ofstream(target, std::ios::binary) << "came meanwhile";
      });
      ConversionOutput output;
      output.type = c.type;
      output.replayGain = c.replayGain;
      AudioConvert convert;
      convert.SetTargetCommit(commit);
      const int result = convert.Convert(source, target, output, &control);
      planter.join();
      if (commit == TargetCommit::kNew) {
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(Name(convert.LastFailure()), "a file took the target's name");
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "came meanwhile");
      } else {
        EXPECT_EQ(result, 1) << Name(convert.LastFailure());
        EXPECT_GT(fs::file_size(target), 1000u);
      }
      EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target"}) << "nothing else is left";
    }
  }
}

// Lengths stated in the file against the audio that decodes, by one rule
// whichever source reads the file: the FFmpeg source, or for PCM RIFF/WAVE
// the WAVE Parser.
TEST_F(FailureReasons, OnlyASourceThatEndsWellBeforeItsStatedLengthEndedEarly) {
  // FLAC's STREAMINFO states 20 s; the file holds the first quarter of them.
  const std::string whole = Signal("whole.flac", 20.0, {"-c:a", "flac"});
  const std::string claims = Path("claims-more.flac");
  fs::copy_file(whole, claims);
  fs::resize_file(claims, fs::file_size(whole) / 4);
  // A VBR MP3 without a Xing frame, quiet at first: the length libavformat
  // guesses from its first frames' bit rate is several times the truth.
  const std::string guessed = Path("no-xing.mp3");
  ASSERT_TRUE(MakeWithFfmpeg(
      {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo:d=3", "-f", "lavfi", "-i", "anoisesrc=a=0.8:d=10:r=44100",
       "-filter_complex", "[0][1]concat=n=2:v=0:a=1,aformat=channel_layouts=stereo", "-c:a", "libmp3lame", "-q:a", "0",
       "-write_xing", "0"},
      guessed));
  // A WAVE that states its data honestly.
  const std::string wave = Signal("honest.wav", 5.0, {"-c:a", "pcm_s16le"});
  // A WAVE whose data chunk states `states` seconds and whose file holds
  // `holds` of them (44100 Hz stereo 16 bits: 176400 bytes a second).
  const auto cutWave = [&](const std::string& name, double states, double holds) {
    const std::string path = Signal(name, states, {"-fflags", "+bitexact", "-c:a", "pcm_s16le"});
    const std::uintmax_t header = fs::file_size(path) - static_cast<std::uintmax_t>(states * 176400);
    fs::resize_file(path, header + static_cast<std::uintmax_t>(holds * 176400));
    return path;
  };
  // A WAVE whose data chunk states `size`, as streaming writers leave it.
  const auto statingWave = [&](const std::string& name, std::uint32_t size) {
    const std::string path = Signal(name, 5.0, {"-fflags", "+bitexact", "-c:a", "pcm_s16le"});
    std::string bytes = ReadFile(path);
    const std::size_t data = bytes.find("data");
    EXPECT_NE(data, std::string::npos);
    for (std::size_t i = 0; i < 4; ++i) bytes[data + 4 + i] = static_cast<char>(size >> (8 * i));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  };
  struct Case {
    const char* what;
    std::string source;
    ConversionFailure expected;
  };
  const Case cases[] = {
      {"claims a longer length", claims, ConversionFailure::kSourceEndedEarly},
      {"VBR MP3 without Xing", guessed, ConversionFailure::kNone},
      {"honest FLAC", whole, ConversionFailure::kNone},
      {"honest WAVE", wave, ConversionFailure::kNone},
      {"WAVE of 10 s holding 0.2 s", cutWave("cut.wav", 10.0, 0.2), ConversionFailure::kSourceEndedEarly},
      {"WAVE of 10 s holding 9.2 s", cutWave("nearly.wav", 10.0, 9.2), ConversionFailure::kNone},
      {"WAVE of 1.5 s holding 0.2 s", cutWave("short.wav", 1.5, 0.2), ConversionFailure::kNone},
      {"WAVE stating a data size of 0xFFFFFFFF", statingWave("streamed.wav", 0xFFFFFFFF), ConversionFailure::kNone},
      {"WAVE stating a data size of 0", statingWave("unsized.wav", 0), ConversionFailure::kNone},
  };
  for (const std::string& type : OutputTypeNames()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(type + ": " + c.what);
      const std::string target = Path("out/target");
      EXPECT_STREQ(Name(Convert(c.source, target, type)), Name(c.expected));
      EXPECT_EQ(fs::exists(target), c.expected == ConversionFailure::kNone);
      fs::remove(target);
    }
  }
}

}  // namespace
