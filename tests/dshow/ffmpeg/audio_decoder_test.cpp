// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegAudioDecoder.h"

#include "FfmpegTestSupport.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

constexpr double kSeconds = 1.5;

struct DecodeCase {
  const char* name;
  const char* file;
  std::vector<std::string> encode;  // ffmpeg arguments after the inputs
  int rate;
  int channels;
  bool lossless;
  bool withVideo;
};

std::vector<int16_t> DecodeAll(CFfmpegAudioDecoder& decoder) {
  std::vector<int16_t> samples;
  std::span<const BYTE> pcm;
  HRESULT hr;
  while ((hr = decoder.Read(pcm)) == S_OK) {
    EXPECT_FALSE(pcm.empty());
    EXPECT_EQ(pcm.size() % decoder.Format().nBlockAlign, 0u);
    const size_t at = samples.size();
    samples.resize(at + pcm.size() / 2);
    std::memcpy(samples.data() + at, pcm.data(), pcm.size());
  }
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_TRUE(pcm.empty());
  EXPECT_EQ(decoder.Read(pcm), S_FALSE) << "the end stays the end";
  return samples;
}

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecoderFixtures : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecoderFixtures, DecodesTheAudioStreamToPcm) {
  const DecodeCase& c = GetParam();
  TemporaryFolder folder;
  const std::string path = folder.Path(c.file);
  std::vector<std::string> args;
  if (c.withVideo) args = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=1.5"};
  args.insert(args.end(), {"-f", "lavfi", "-i", TestSignal(c.rate, c.channels, kSeconds)});
  args.insert(args.end(), c.encode.begin(), c.encode.end());
  ASSERT_TRUE(MakeWithFfmpeg(args, path));

  CFfmpegAudioDecoder decoder;
  ASSERT_EQ(decoder.Open(path), S_OK);
  const WAVEFORMATEX format = decoder.Format();
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(c.rate));
  EXPECT_EQ(format.nChannels, c.channels);
  EXPECT_EQ(format.nBlockAlign, 2 * c.channels);
  EXPECT_EQ(format.nAvgBytesPerSec, format.nBlockAlign * format.nSamplesPerSec);

  const std::vector<int16_t> ours = DecodeAll(decoder);
  const long frames = static_cast<long>(ours.size()) / c.channels;
  // The same decoders as the ffmpeg command's, so the same samples.
  EXPECT_EQ(ours, DecodeWithFfmpeg(path));
  const std::string referencePath = folder.Path("reference.wav");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(c.rate, c.channels, kSeconds)}, referencePath));
  const std::vector<int16_t> reference = DecodeWithFfmpeg(referencePath);
  if (c.lossless) {
    EXPECT_EQ(ours.size(), reference.size());
  } else {
    // Lossy codecs end on a whole frame.
    EXPECT_NEAR(static_cast<double>(frames), c.rate * kSeconds, 2048);
  }
  for (int channel = 0; channel < c.channels; ++channel)
    EXPECT_GE(BestCorrelation(reference, ours, c.channels, channel, 3000), 0.9) << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecoderFixtures,
    testing::Values(
        DecodeCase{"WavU8Mono8000", "u8.wav", {"-c:a", "pcm_u8"}, 8000, 1, true, false},
        DecodeCase{"WavS16Stereo48000", "s16.wav", {"-c:a", "pcm_s16le"}, 48000, 2, true, false},
        DecodeCase{"WavWithExtraChunks",
                   "chunks.wav",
                   {"-c:a", "pcm_s16le", "-metadata", "title=Fixture", "-metadata", "artist=Tests", "-write_bext", "1"},
                   22050,
                   1,
                   true,
                   false},
        DecodeCase{"Mp3", "tone.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, false, false},
        DecodeCase{"OggVorbis", "tone.ogg", {"-c:a", "libvorbis"}, 44100, 2, false, false},
        DecodeCase{"Flac", "tone.flac", {"-c:a", "flac"}, 32000, 1, true, false},
        DecodeCase{"AacInM4a", "tone.m4a", {"-c:a", "aac", "-b:a", "128k"}, 44100, 2, false, false},
        DecodeCase{"AviWithVideo", "clip.avi", {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}, 11025, 2, true, true},
        DecodeCase{"MpegProgramStreamMp2",
                   "clip.mpg",
                   {"-c:v", "mpeg1video", "-c:a", "mp2", "-b:a", "192k", "-f", "mpeg"},
                   44100,
                   2,
                   false,
                   true},
        DecodeCase{"WmaInAsf", "tone.wma", {"-c:a", "wmav2", "-b:a", "128k"}, 44100, 2, false, false}),
    [](const testing::TestParamInfo<DecodeCase>& test) { return std::string(test.param.name); });

TEST(FfmpegAudioDecoder, MissingFileIsFileNotFound) {
  TemporaryFolder folder;
  CFfmpegAudioDecoder decoder;
  EXPECT_EQ(decoder.Open(folder.Path("absent.mp3")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  std::span<const BYTE> pcm;
  EXPECT_EQ(decoder.Read(pcm), E_UNEXPECTED);
}

// A failed FFmpeg call is named in the debug trace, area "ffmpeg". The
// files are fixed ones: the traced call runs in a fresh start of the test.
TEST(FfmpegAudioDecoder, FailedCallsAreNamedInTheTrace) {
  auto open = [](const std::string& path) { CFfmpegAudioDecoder().Open(path); };
  EXPECT_TRACE("ffmpeg", open("/nonexistent/absent.mp3"),
               ::testing::HasSubstr("audiotools[ffmpeg]: avformat_open_input failed: No such file or directory\n"));
  EXPECT_TRACE("ffmpeg", open(TEST_SOURCE_DIR "/tests/dshow/ffmpeg/audio_decoder_test.cpp"),
               ::testing::HasSubstr("audiotools[ffmpeg]: avformat_open_input failed: Invalid data found"));
  EXPECT_TRACE("com", open("/nonexistent/absent.mp3"), ::testing::Not(::testing::HasSubstr("audiotools[ffmpeg]")));
}

TEST(FfmpegAudioDecoder, VideoWithoutAudioIsUnsupportedStream) {
  TemporaryFolder folder;
  const std::string path = folder.Path("silent.mp4");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:d=1", "-c:v", "mpeg4"}, path));
  CFfmpegAudioDecoder decoder;
  EXPECT_EQ(decoder.Open(path), VFW_E_UNSUPPORTED_STREAM);
}

// Files that are not media at all, or whose audio never decodes, fail at
// Open: nothing streams out of them.
TEST(FfmpegAudioDecoder, FilesWithoutDecodableAudioFailToOpen) {
  TemporaryFolder folder;
  const std::string mp3 = folder.Path("whole.mp3");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 2, 1), "-c:a", "libmp3lame"}, mp3));
  const std::vector<uint8_t> whole = ReadFile(mp3);
  ASSERT_GT(whole.size(), 1000u);

  std::vector<uint8_t> noise(64 * 1024);
  std::mt19937 random(7);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  const std::string text = "This is a plain text file, not a sound.\n";

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty.mp3", {}},
      {"noise.wav", noise},
      {"noise.mp3", noise},
      {"text.ogg", std::vector<uint8_t>(text.begin(), text.end())},
      {"cut-in-first-frame.mp3", std::vector<uint8_t>(whole.begin(), whole.begin() + 300)},
  };
  for (const auto& c : cases) {
    const std::string path = folder.Path(c.name);
    WriteFile(path, c.bytes);
    CFfmpegAudioDecoder decoder;
    EXPECT_TRUE(FAILED(decoder.Open(path))) << c.name;
  }
}

// A file cut short in the middle keeps what comes before the cut.
TEST(FfmpegAudioDecoder, TruncatedMp3DecodesUpToTheCut) {
  TemporaryFolder folder;
  const std::string mp3 = folder.Path("whole.mp3");
  ASSERT_TRUE(
      MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 2, 2), "-c:a", "libmp3lame", "-b:a", "128k"}, mp3));
  std::vector<uint8_t> bytes = ReadFile(mp3);
  bytes.resize(bytes.size() / 2 + 123);  // not on a frame boundary
  const std::string cut = folder.Path("cut.mp3");
  WriteFile(cut, bytes);

  CFfmpegAudioDecoder decoder;
  ASSERT_EQ(decoder.Open(cut), S_OK);
  const std::vector<int16_t> samples = DecodeAll(decoder);
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / 44100, 1.0, 0.1);
}

// A stream whose rate and channels change midway (MP3 files joined end to
// end) keeps the format it started with: the rest is resampled to it.
TEST(FfmpegAudioDecoder, FormatChangeMidwayIsResampled) {
  TemporaryFolder folder;
  const std::string first = folder.Path("first.mp3");
  const std::string second = folder.Path("second.mp3");
  // Long enough that the demuxer's first look sees only the first part.
  ASSERT_TRUE(
      MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 2, 8), "-c:a", "libmp3lame", "-write_xing", "0"}, first));
  ASSERT_TRUE(MakeWithFfmpeg(
      {"-f", "lavfi", "-i", TestSignal(22050, 1, 1), "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0"},
      second));
  std::vector<uint8_t> joined = ReadFile(first);
  const std::vector<uint8_t> tail = ReadFile(second);
  joined.insert(joined.end(), tail.begin(), tail.end());
  const std::string path = folder.Path("joined.mp3");
  WriteFile(path, joined);

  CFfmpegAudioDecoder decoder;
  ASSERT_EQ(decoder.Open(path), S_OK);
  EXPECT_EQ(decoder.Format().nSamplesPerSec, 44100u);
  EXPECT_EQ(decoder.Format().nChannels, 2);
  const std::vector<int16_t> samples = DecodeAll(decoder);
  // Each part keeps its encoder's delay and padding: nothing says to trim
  // them once the files are joined.
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2 / 44100, 9.0, 0.2);
  // The last part carries the mono tone in both channels.
  const std::vector<int16_t> secondHalf(samples.begin() + 2 * 44100 * 8, samples.end());
  const std::vector<int16_t> reference = DecodeWithFfmpeg(second, 44100, 2);
  EXPECT_GE(BestCorrelation(reference, secondHalf, 2, 1, 8000), 0.8);
}

// A name is a file name: one that looks like a protocol ("subfile:",
// "concat:") names a file in the current folder.
TEST(FfmpegAudioDecoder, NameWithColonIsAFileName) {
  TemporaryFolder folder;
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(8000, 1, 1), "-c:a", "pcm_s16le", "-f", "wav"},
                             folder.Path("concat:take.wav")));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder.Path("").c_str()), 0);
  CFfmpegAudioDecoder decoder;
  const HRESULT hr = decoder.Open("concat:take.wav");
  ASSERT_EQ(chdir(previous), 0);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(decoder.Format().nSamplesPerSec, 8000u);
}

// A few hundred bytes of WAV whose "bext" or "LIST" chunk claims 1.8 GB
// made the wav demuxer allocate that much (a fuzzer found them; they are
// its seeds). Opening anything bounds what FFmpeg may take in one block,
// so these fail at once, the "bext" one for want of memory.
TEST(FfmpegAudioDecoder, SizeFieldsClaimingGigabytesFailAtTheBlockBound) {
  const struct {
    const char* file;
    HRESULT result;
  } cases[] = {
      {FUZZ_SEEDS "/bext-claims-1.8GB.wav", E_OUTOFMEMORY},
      {FUZZ_SEEDS "/list-info-claims-1.8GB.wav", VFW_E_INVALID_FILE_FORMAT},
  };
  for (const auto& c : cases) {
    CFfmpegAudioDecoder decoder;
    EXPECT_EQ(decoder.Open(c.file), c.result) << c.file;
  }
  void* past = av_malloc(kFfmpegLargestBlock + 1);
  EXPECT_EQ(past, nullptr);
  av_free(past);
  void* within = av_malloc(kFfmpegLargestBlock / 4);
  EXPECT_NE(within, nullptr);
  av_free(within);
}

}  // namespace
