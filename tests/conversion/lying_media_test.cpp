// SPDX-License-Identifier: GPL-3.0-or-later
// Sources whose name or header says something other than what they hold,
// through the real graph: each either converts what it really holds
// (ffprobe reads the target) or gives 0 and leaves an existing target and
// its folder as they were.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "MediaTools.h"
#include "RealEngineFixture.h"
#include "conversion/AudioConvert.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBytesPerSecond = kRate * kChannels * 2;  // 16-bit PCM
const char kFormat[] = "128 kBit/s, 44100 Hz, 立体声";

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Where the data chunk's size field sits in a RIFF/WAVE file.
std::size_t DataSizeField(const std::string& wave) {
  const std::size_t data = wave.find("data", 12);
  EXPECT_NE(data, std::string::npos);
  return data + 4;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes `path` as ffmpeg writes a one-second signal with `codec` in
// container `format`.
bool Encode(const fs::path& path, const char* codec, const char* format) {
  return MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(kRate, kChannels, 1.0), "-c:a", codec, "-f", format},
                        path.string());
}

struct LyingSource {
  const char* name;  // the test's name and the file's
  // Makes the source at `path` from a one-second PCM WAV `wave`.
  std::function<bool(const fs::path& path, const std::string& wave)> make;
  double seconds;  // what a conversion holds; 0 when it must fail
};

std::ostream& operator<<(std::ostream& out, const LyingSource& source) { return out << source.name; }

const LyingSource kLyingSources[] = {
    {"wave_named.mp3",
     [](const fs::path& path, const std::string& wave) {
       WriteFile(path, wave);
       return true;
     },
     1.0},
    {"mulaw_wave_named.mp3", [](const fs::path& path, const std::string&) { return Encode(path, "pcm_mulaw", "wav"); },
     1.0},
    {"mp3_named.wav", [](const fs::path& path, const std::string&) { return Encode(path, "libmp3lame", "mp3"); }, 1.0},
    {"declares_ten_times_its_data.wav",
     [](const fs::path& path, std::string wave) {
       const std::size_t field = DataSizeField(wave);
       PutLe32(wave, field, 10 * kBytesPerSecond);
       PutLe32(wave, 4, static_cast<std::uint32_t>(field + 4 + 10 * kBytesPerSecond - 8));
       WriteFile(path, wave);
       return true;
     },
     0},  // it ended early: nine tenths of what it states are missing
    {"declares_the_most_data_a_header_can.wav",
     [](const fs::path& path, std::string wave) {
       PutLe32(wave, DataSizeField(wave), 0xFFFFFFFF);
       PutLe32(wave, 4, 0xFFFFFFFF);
       WriteFile(path, wave);
       return true;
     },
     1.0},
    {"cut_inside_a_frame.wav",
     [](const fs::path& path, const std::string& wave) {
       // Half its data and one byte of the next frame; the header still
       // declares the whole second.
       WriteFile(path, wave.substr(0, DataSizeField(wave) + 4 + kBytesPerSecond / 2 + 1));
       return true;
     },
     0.5},
    {"header_without_its_data.wav",
     [](const fs::path& path, const std::string& wave) {
       WriteFile(path, wave.substr(0, DataSizeField(wave) + 4));
       return true;
     },
     0},
    // The same for the sources that FFmpeg reads.
    {"mulaw_header_without_its_data.wav",
     [](const fs::path& path, const std::string&) {
       if (!Encode(path, "pcm_mulaw", "wav")) return false;
       fs::resize_file(path, DataSizeField(ReadBytes(path)) + 4);
       return true;
     },
     0},
    {"mp3_cut_inside_its_first_frame.mp3",
     [](const fs::path& path, const std::string&) {
       if (!Encode(path, "libmp3lame", "mp3")) return false;
       fs::resize_file(path, 300);
       return true;
     },
     0},
    {"riff_wave_and_nothing_else.wav",
     [](const fs::path& path, const std::string& wave) {
       WriteFile(path, wave.substr(0, 12));
       return true;
     },
     0},
    {"empty.mp3",
     [](const fs::path& path, const std::string&) {
       WriteFile(path, "");
       return true;
     },
     0},
    {"empty.wav",
     [](const fs::path& path, const std::string&) {
       WriteFile(path, "");
       return true;
     },
     0},
};

// Converts `source` to `target`, which holds "old target" before, at the
// format kFormat; -1 when the engine offers no such format.
class ConversionOverAnOldTarget : public RealEngineFixture {
 protected:
  int ConvertOverAnOldTarget(const fs::path& source, const fs::path& target) {
    AudioConvert convert;
    int index = -1;
    for (int i = 0; i < convert.GetFormatCount() && index < 0; ++i)
      if (convert.GetFormatName(i) == kFormat) index = i;
    EXPECT_GE(index, 0) << "no " << kFormat;
    if (index < 0) return -1;
    WriteFile(target, "old target");
    return convert.Convert(source.string(), target.string(), index);
  }
};

class LyingMediaTest : public ConversionOverAnOldTarget, public ::testing::WithParamInterface<LyingSource> {};

TEST_P(LyingMediaTest, ConvertsWhatItHoldsOrFailsCleanly) {
  const LyingSource& lying = GetParam();
  const fs::path wave = m_root / "one_second.wav";
  ASSERT_TRUE(
      MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(kRate, kChannels, 1.0), "-c:a", "pcm_s16le"}, wave.string()));
  const fs::path source = m_root / lying.name;
  ASSERT_TRUE(lying.make(source, ReadFile(wave)));
  const std::string sourceBytes = ReadFile(source);

  const fs::path target = m_root / "out" / "target.mp3";
  const int result = ConvertOverAnOldTarget(source, target);

  EXPECT_EQ(ReadFile(source), sourceBytes);
  EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.mp3"});
  if (lying.seconds == 0) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(target), "old target");
    return;
  }
  ASSERT_EQ(result, 1);
  EXPECT_EQ(Probe(target.string(), "format", "format_name"), "wav");
  EXPECT_EQ(Probe(target.string(), "stream", "codec_name"), "mp3");
  EXPECT_EQ(Probe(target.string(), "stream", "sample_rate"), std::to_string(kRate));
  EXPECT_EQ(Probe(target.string(), "stream", "channels"), std::to_string(kChannels));
  // Within two MP3 frames (and the encoder's padding) of what the source holds.
  const double seconds = std::atof(Probe(target.string(), "format", "duration").c_str());
  EXPECT_NEAR(seconds, lying.seconds, 2 * 1152.0 / kRate + 0.01);
}

INSTANTIATE_TEST_SUITE_P(Sources, LyingMediaTest, ::testing::ValuesIn(kLyingSources), [](const auto& test) {
  std::string name = test.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// A one-second PCM file whose fmt chunk says what no PCM can be. Nothing of
// it may pass for a conversion under that header: FFmpeg decodes what it
// makes of the bytes, or the conversion gives 0 and the old target stays.
struct ImpossibleFormat {
  const char* name;
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  std::uint16_t blockAlign;
};

std::ostream& operator<<(std::ostream& out, const ImpossibleFormat& format) { return out << format.name; }

const ImpossibleFormat kImpossibleFormats[] = {
    {"bits_0", 2, kRate, 0, 4},
    {"bits_7", 2, kRate, 7, 2},
    {"bits_33", 2, kRate, 33, 10},
    {"channels_65535", 65535, kRate, 16, 65534},
    {"block_align_3", 2, kRate, 16, 3},
    {"block_align_8", 2, kRate, 16, 8},
    {"rate_0", 2, 0, 16, 4},
    {"rate_768001", 2, 768001, 16, 4},
    {"rate_4294967295", 2, 0xFFFFFFFF, 16, 4},
};

class ImpossibleFormatTest : public ConversionOverAnOldTarget,
                             public ::testing::WithParamInterface<ImpossibleFormat> {};

TEST_P(ImpossibleFormatTest, IsDecodedForWhatItHoldsOrRefused) {
  const ImpossibleFormat& format = GetParam();
  const fs::path wave = m_root / "one_second.wav";
  ASSERT_TRUE(
      MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(kRate, kChannels, 1.0), "-c:a", "pcm_s16le"}, wave.string()));
  std::string bytes = ReadFile(wave);
  const std::size_t fmt = bytes.find("fmt ");
  ASSERT_NE(fmt, std::string::npos);
  auto put16 = [&](std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
  };
  put16(fmt + 10, format.channels);
  PutLe32(bytes, fmt + 12, format.rate);
  PutLe32(bytes, fmt + 16, format.rate * format.blockAlign);
  put16(fmt + 20, format.blockAlign);
  put16(fmt + 22, format.bits);
  const fs::path source = m_root / "impossible.wav";
  WriteFile(source, bytes);

  const fs::path target = m_root / "out" / "target.wav";
  const int result = ConvertOverAnOldTarget(source, target);

  EXPECT_EQ(ReadFile(source), bytes);
  EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});
  if (result == 0) {
    EXPECT_EQ(ReadFile(target), "old target");
    return;
  }
  ASSERT_EQ(result, 1);
  EXPECT_EQ(Probe(target.string(), "stream", "codec_name"), "mp3");
  EXPECT_EQ(Probe(target.string(), "stream", "sample_rate"), std::to_string(kRate));
  EXPECT_EQ(Probe(target.string(), "stream", "channels"), std::to_string(kChannels));
  EXPECT_EQ(Probe(target.string(), "stream", "bit_rate"), "128000");
}

INSTANTIATE_TEST_SUITE_P(Headers, ImpossibleFormatTest, ::testing::ValuesIn(kImpossibleFormats),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
