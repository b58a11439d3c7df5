// SPDX-License-Identifier: GPL-3.0-or-later
// CFfmpegAudioFileWriter on its own, as the recorder uses it: PCM in chunks
// of any size becomes a file of each type that decodes (with the ffmpeg
// command) to exactly the input's length, FLAC to exactly its samples at 16
// and 24 bits and 5.1; a file that is not finished, or fails, leaves no
// trace and an existing target as it was.
#include "platform/dshow/ffmpeg/CFfmpegAudioFileWriter.h"

#include "FfmpegTestSupport.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/dshow_uuids.h"
#include "tests/support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// The container size sets the block, while the valid bits only tell how much of each sample
// counts. Six channels of 24 bits in 32-bit containers make a block of 24 bytes, not 18.
CWaveFormatBlock Extensible(WORD channels, DWORD rate, WORD containerBits, WORD validBits, DWORD mask) {
  std::vector<BYTE> extra(22);
  extra[0] = static_cast<BYTE>(validBits);
  std::memcpy(&extra[2], &mask, 4);
  const GUID sub = KSDATAFORMAT_SUBTYPE_PCM;
  std::memcpy(&extra[6], &sub, 16);
  const WORD block = static_cast<WORD>(channels * containerBits / 8);
  return CWaveFormatBlock(WAVEFORMATEX{WAVE_FORMAT_EXTENSIBLE, channels, rate, rate * block, block, containerBits, 0},
                          extra);
}

// Each sample takes 2 bytes, so stereo at 44100 Hz has a block of 4 and 176400 bytes per second.
CWaveFormatBlock Pcm16(WORD channels, DWORD rate) {
  const WORD block = static_cast<WORD>(channels * 2);
  return CWaveFormatBlock(WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, 16, 0}, {});
}

// A tone in each channel, each its own, as 32-bit samples holding `bits`.
std::vector<int32_t> Tones(int channels, int rate, int frames, int bits) {
  std::vector<int32_t> samples(static_cast<size_t>(channels) * static_cast<size_t>(frames));
  // The largest value of the sample size: 32767 for 16 bits, 8388607 for 24. The tones reach half
  // of it, and their pitch rises by 70 Hz per channel from 200 Hz, so exchanged channels would not
  // compare equal.
  const double full = std::ldexp(1.0, bits - 1) - 1;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(i * channels + c)] =
          static_cast<int32_t>(std::lround(0.5 * full * std::sin(2 * M_PI * (200.0 + 70 * c) * i / rate)));
  return samples;
}

// Keeps the low 16 bits of each sample, so the tones must have been made with `bits` of 16.
std::vector<BYTE> AsBytes16(const std::vector<int32_t>& samples) {
  std::vector<BYTE> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto value = static_cast<int16_t>(samples[i]);
    std::memcpy(&bytes[2 * i], &value, 2);
  }
  return bytes;
}

// 24 bits at the top of 32-bit samples, as WAVE_FORMAT_EXTENSIBLE holds them.
std::vector<BYTE> AsBytes24In32(const std::vector<int32_t>& samples) {
  std::vector<BYTE> bytes(samples.size() * 4);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Multiplying by 256 moves the sample up eight bits and leaves the lowest byte zero. Tones at
    // half of 24-bit full scale stay near 2^30, so this does not overflow.
    const int32_t value = samples[i] * 256;
    std::memcpy(&bytes[4 * i], &value, 4);
  }
  return bytes;
}

// Writes `pcm` in chunks that cut frames apart.
HRESULT WriteAll(CFfmpegAudioFileWriter& writer, const std::vector<BYTE>& pcm) {
  // An odd size, so no chunk but the last can end on a frame of 4 or 24 bytes by being a multiple
  // of it: 4093 bytes hold 1023 stereo 16-bit frames and one byte of the next.
  constexpr size_t kChunk = 4093;
  for (size_t at = 0; at < pcm.size(); at += kChunk) {
    const size_t size = std::min(kChunk, pcm.size() - at);
    HRESULT hr = writer.Write(std::span<const BYTE>(pcm.data() + at, size));
    // Ends at the first failure. Finish is left to the caller, since some tests abandon the file
    // instead.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The sample frames of `path` decoded at its own rate.
long long DecodedFrames(const std::string& path, int channels) {
  // The rate of 0 leaves the file's own rate in place. Samples come interleaved, so dividing by
  // the channel count gives frames.
  return static_cast<long long>(DecodeWithFfmpeg(path, 0, channels).size()) / channels;
}

// Full-scale noise, which no coder makes much smaller.
std::vector<BYTE> Noise(size_t bytes) {
  std::vector<BYTE> noise(bytes);
  // The fixed seed gives the same bytes on every run.
  uint32_t state = 12345;
  for (BYTE& byte : noise) {
    state = state * 1664525 + 1013904223;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    byte = static_cast<BYTE>(state >> 24);
  }
  return noise;
}

// GoogleTest builds a new fixture for each test, so each has a folder of its own and can check
// what is left in it.
class AudioFileWriter : public ::testing::Test {
 protected:
  TemporaryFolder m_folder;
};

TEST_F(AudioFileWriter, EveryTypeDecodesToTheInputsLength) {
  struct Case {
    AudioFileType type;
    const char* setting;
    int extraAllowed;  // AAC decodes its last frame's padding: up to 1024 more
  };
  // Opus is always 48 kHz: its length is the input's at that rate, which
  // the resampler rounds.
  const Case cases[] = {
      {AudioFileType::kMp3, "V2", 0},         {AudioFileType::kMp3, "128 kBit/s, 44100 Hz, 立体声", 0},
      {AudioFileType::kOpus, "96 kbit/s", 0}, {AudioFileType::kAac, "128 kbit/s", 1024},
      {AudioFileType::kFlac, "level 5", 0},   {AudioFileType::kVorbis, "q3", 0},
  };
  constexpr int kRate = 44100;
  // 44877 frames are no multiple of 1152 or 1024, so the last MP3 or AAC frame is only partly
  // filled and its padding has to be accounted for.
  constexpr int kFrames = 44100 + 777;
  const std::vector<BYTE> pcm = AsBytes16(Tones(2, kRate, kFrames, 16));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const std::optional<AudioFileSetting> setting = FindAudioFileSetting(c.type, c.setting);
    ASSERT_TRUE(setting);
    // Both MP3 settings lead to the same path, so the second one also replaces a finished file.
    const std::string target = m_folder.Path(std::string("out") + AudioFileTypeExtension(c.type));
    CFfmpegAudioFileWriter writer;
    ASSERT_EQ(writer.Open(target, *setting, Pcm16(2, kRate), {}), S_OK);
    ASSERT_EQ(WriteAll(writer, pcm), S_OK);
    ASSERT_EQ(writer.Finish(), S_OK);
    EXPECT_EQ(writer.InputFrames(), kFrames);
    // The rate is read from the file, since a setting may make it differ from the input's.
    const int rate = std::stoi(Probe(target, "stream", "sample_rate"));
    // Adding half the divisor rounds to the nearest frame: 44877 frames at 48000 Hz are 48845.7,
    // so 48846 are expected.
    const long long expected = (static_cast<long long>(kFrames) * rate + kRate / 2) / kRate;
    const long long decoded = DecodedFrames(target, 2);
    // The comparison counts as 1 or 0: one frame of leeway if the signal was resampled, none if
    // the rate stayed the same.
    EXPECT_GE(decoded, expected - (rate != kRate));
    EXPECT_LE(decoded, expected + (rate != kRate) + c.extraAllowed);
  }
}

TEST_F(AudioFileWriter, FlacKeepsEverySampleChannelAndBit) {
  struct Case {
    int channels;
    int bits;
    DWORD mask;
    const char* sampleFormat;  // as ffprobe names FLAC's decoded samples
  };
  // Each mask has as many bits set as there are channels: two in 0x3, six in 0x60F.
  const Case cases[] = {{2, 16, 0x3, "s16"}, {2, 24, 0x3, "s32"}, {6, 24, 0x60F, "s32"}};
  constexpr int kRate = 48000;
  constexpr int kFrames = 30011;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
    const std::vector<int32_t> samples = Tones(c.channels, kRate, kFrames, c.bits);
    // The containers chosen here must match the byte layout passed to WriteAll below: 16 bits
    // packed, 24 bits at the top of 32.
    const CWaveFormatBlock format = c.bits == 16 ? Extensible(static_cast<WORD>(c.channels), kRate, 16, 16, c.mask)
                                                 : Extensible(static_cast<WORD>(c.channels), kRate, 32, 24, c.mask);
    const std::string target = m_folder.Path("exact.flac");
    CFfmpegAudioFileWriter writer;
    ASSERT_EQ(writer.Open(target, *FindAudioFileSetting(AudioFileType::kFlac, "level 8"), format, {}), S_OK);
    ASSERT_EQ(WriteAll(writer, c.bits == 16 ? AsBytes16(samples) : AsBytes24In32(samples)), S_OK);
    ASSERT_EQ(writer.Finish(), S_OK);
    EXPECT_EQ(Probe(target, "stream", "channels"), std::to_string(c.channels));
    // The sample format alone does not show 24 bits, because these are decoded as s32.
    EXPECT_EQ(Probe(target, "stream", "bits_per_raw_sample"), std::to_string(c.bits));
    EXPECT_EQ(Probe(target, "stream", "sample_fmt"), c.sampleFormat);
    // The decoded 32-bit samples are the input's, shifted to the top.
    const std::string raw = target + ".s32";
    ASSERT_TRUE(RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", target, "-f", "s32le", "-"}, raw));
    std::ifstream in(raw, std::ios::binary);
    // Room for one sample more than expected, so that a file that is too long shows up as a larger
    // read count instead of passing unnoticed.
    std::vector<int32_t> decoded(samples.size() + 1);
    in.read(reinterpret_cast<char*>(decoded.data()), static_cast<std::streamsize>(decoded.size() * 4));
    ASSERT_EQ(static_cast<size_t>(in.gcount()), samples.size() * 4);
    decoded.pop_back();
    // A 16-bit sample is multiplied by 65536, a 24-bit one by 256. Every sample has to be equal,
    // without tolerance.
    for (size_t i = 0; i < samples.size(); ++i)
      ASSERT_EQ(decoded[i], samples[i] * (1 << (32 - c.bits))) << "sample " << i;
  }
}

// Two ways to abandon a file are tried, an explicit Discard and destruction without Finish. The
// audio is written in full both times, so only the missing Finish keeps the target from being
// replaced.
TEST_F(AudioFileWriter, AnUnfinishedFileLeavesNoTraceAndTheTargetAsItWas) {
  const std::string target = m_folder.Path("kept.opus");
  WriteFile(target, std::vector<uint8_t>{'o', 'l', 'd'});
  const std::vector<BYTE> pcm = AsBytes16(Tones(2, 44100, 20000, 16));
  {
    CFfmpegAudioFileWriter writer;
    ASSERT_EQ(writer.Open(target, DefaultAudioFileSetting(AudioFileType::kOpus), Pcm16(2, 44100), {}), S_OK);
    ASSERT_EQ(WriteAll(writer, pcm), S_OK);
    writer.Discard();
    // Discard ends the writing: later data is refused rather than starting the file again.
    EXPECT_EQ(writer.Write(pcm), E_UNEXPECTED);
  }
  {
    CFfmpegAudioFileWriter writer;  // destroyed unfinished
    ASSERT_EQ(writer.Open(target, DefaultAudioFileSetting(AudioFileType::kFlac), Pcm16(2, 44100), {}), S_OK);
    ASSERT_EQ(WriteAll(writer, pcm), S_OK);
  }
  EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The whole folder is listed, so a temporary file left beside the target would show.
  EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"kept.opus"});
}

TEST_F(AudioFileWriter, TheFileSystemsRefusalIsItsOwn) {
  CFfmpegAudioFileWriter writer;
  const AudioFileSetting flac = DefaultAudioFileSetting(AudioFileType::kFlac);
  EXPECT_EQ(writer.Open(m_folder.Path("missing/x.flac"), flac, Pcm16(2, 44100), {}),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The same writer is used again after the failed Open, and once more below, so a refusal must
  // leave it ready for another try.
  EXPECT_EQ(writer.Open(m_folder.Path("x.flac"), flac, Pcm16(0, 44100), {}), VFW_E_TYPE_NOT_ACCEPTED);

  SmallTmpfs small(256 * 1024);
  // The two refusals above are checked even where this skips.
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_EQ(
      writer.Open(small.Path("full.flac"), *FindAudioFileSetting(AudioFileType::kFlac, "level 0"), Pcm16(2, 44100), {}),
      S_OK);
  // Four seconds of stereo, 705600 bytes, for a file system of 262144. Tones might be compressed
  // enough to fit; noise is not.
  HRESULT hr = WriteAll(writer, Noise(4 * 44100 * 4));
  // The disk may turn out full during a write or only when the rest is put out at the end; either
  // place must give the same error.
  if (SUCCEEDED(hr)) hr = writer.Finish();
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  // With an error code the query does not throw; if it fails it returns false, which fails the
  // check as well.
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_empty(small.Root(), error));
}

}  // namespace
