// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegCompressorKind.h"

#include "FfmpegTestSupport.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The comparison is of whole lists, so adding, renaming or moving a kind has to be repeated here.
TEST(FfmpegCompressorKind, CategoryOrderAndNames) {
  std::vector<std::string> names;
  for (const FfmpegCompressorKind& kind : AllFfmpegCompressorKinds()) names.push_back(kind.friendlyName);
  EXPECT_EQ(names, (std::vector<std::string>{"MPEG Layer-3", "IMA ADPCM", "ADPCM", "GSM 6.10", "CCITT A-Law",
                                             "CCITT u-Law", "PCM"}));
  // This system's FFmpeg has every one of the encoders.
  EXPECT_EQ(AvailableFfmpegCompressorKinds().size(), names.size());
  EXPECT_EQ(FindFfmpegCompressorKind("GSM 6.10")->formatTag, WAVE_FORMAT_GSM610);
  // Names are matched with their case; an unknown one gives null, so callers have to check before
  // they dereference.
  EXPECT_EQ(FindFfmpegCompressorKind("mpeg layer-3"), nullptr);
}

TEST(FfmpegCompressorKind, Mp3OffersEveryRateChannelAndBitRate) {
  // The count below comes to 216 formats.
  const std::vector<CWaveFormatBlock>& formats = FfmpegOutputFormats(*FindFfmpegCompressorKind("MPEG Layer-3"));
  // Three MPEG-1 rates with 14 bit rates, three MPEG-2 rates with 14, three
  // MPEG-2.5 rates with 8; mono and stereo each.
  ASSERT_EQ(formats.size(), 2u * (3 * 14 + 3 * 14 + 3 * 8));
  std::set<DWORD> rates;
  // Starts below any real key. As each key must be strictly greater than the one before, this
  // rules out duplicates as well as wrong order.
  std::tuple<DWORD, WORD, DWORD> previous{0, 0, 0};
  for (const CWaveFormatBlock& format : formats) {
    const WAVEFORMATEX h = format.Header();
    // The size is asserted first because the copy below reads a whole MPEGLAYER3WAVEFORMAT from
    // these bytes.
    ASSERT_EQ(format.Bytes().size(), sizeof(MPEGLAYER3WAVEFORMAT));
    MPEGLAYER3WAVEFORMAT mp3;
    std::memcpy(&mp3, format.Bytes().data(), sizeof mp3);
    EXPECT_EQ(h.wFormatTag, WAVE_FORMAT_MPEGLAYER3);
    EXPECT_EQ(h.cbSize, MPEGLAYER3_WFX_EXTRA_BYTES);
    EXPECT_EQ(h.nBlockAlign, 1);
    EXPECT_EQ(h.wBitsPerSample, 0);
    EXPECT_EQ(mp3.wID, MPEGLAYER3_ID_MPEG);
    EXPECT_EQ(mp3.nFramesPerBlock, 1);
    // A frame has 1152 samples from 32000 Hz up and 576 below. Its size in bytes is rounded down:
    // 128 kbit/s at 44100 Hz is 1152 * 16000 / 44100 = 417.96, so the block size is 417.
    const DWORD samplesPerFrame = h.nSamplesPerSec >= 32000 ? 1152 : 576;
    EXPECT_EQ(mp3.nBlockSize, samplesPerFrame * h.nAvgBytesPerSec / h.nSamplesPerSec);
    EXPECT_GT(mp3.nCodecDelay, 0);
    const std::tuple<DWORD, WORD, DWORD> key{h.nSamplesPerSec, h.nChannels, h.nAvgBytesPerSec};
    EXPECT_LT(previous, key) << "ordered by rate, channels, then bit rate";
    previous = key;
    rates.insert(h.nSamplesPerSec);
  }
  EXPECT_EQ(rates, (std::set<DWORD>{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}));
  // The ends of the ordered list are the lowest and highest combination. Multiplying by 8 turns
  // bytes per second into bits: mono at 8 kbit/s first, stereo at 320 kbit/s last.
  const WAVEFORMATEX first = formats.front().Header();
  const WAVEFORMATEX last = formats.back().Header();
  EXPECT_EQ(std::make_tuple(first.nSamplesPerSec, first.nChannels, first.nAvgBytesPerSec * 8),
            std::make_tuple(8000u, WORD{1}, 8000u));
  EXPECT_EQ(std::make_tuple(last.nSamplesPerSec, last.nChannels, last.nAvgBytesPerSec * 8),
            std::make_tuple(48000u, WORD{2}, 320000u));
}

// Every listed format is one the encoder opens with and describes the same.
TEST(FfmpegCompressorKind, EveryFormatIsWhatItsEncoderMakes) {
  // One 44.1 kHz stereo input serves for all formats, so opening must also work where the rate or
  // the channel count has to be converted.
  const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  for (const FfmpegCompressorKind* kind : AvailableFfmpegCompressorKinds())
    for (const CWaveFormatBlock& format : FfmpegOutputFormats(*kind)) {
      CFfmpegAudioEncoder encoder;
      ASSERT_EQ(encoder.Open(format, CWaveFormatBlock(pcm, {})), S_OK) << kind->friendlyName;
      EXPECT_EQ(encoder.OutputFormat(), format) << kind->friendlyName << " " << format.Header().nSamplesPerSec;
    }
}

// MP3 has its own test above, as its formats are also ordered by bit rate. The 14 of IMA ADPCM are
// seven rates in mono and stereo.
TEST(FfmpegCompressorKind, EveryKindListsOrderedFormatsOfItsTag) {
  const struct {
    const char* kind;
    size_t count;
  } expected[] = {{"IMA ADPCM", 14},   {"ADPCM", 14},       {"GSM 6.10", 1},
                  {"CCITT A-Law", 14}, {"CCITT u-Law", 14}, {"PCM", 28}};
  for (const auto& e : expected) {
    const FfmpegCompressorKind& kind = *FindFfmpegCompressorKind(e.kind);
    const std::vector<CWaveFormatBlock>& formats = FfmpegOutputFormats(kind);
    EXPECT_EQ(formats.size(), e.count) << e.kind;
    std::tuple<DWORD, WORD, WORD> previous{0, 0, 0};
    for (const CWaveFormatBlock& format : formats) {
      const WAVEFORMATEX h = format.Header();
      EXPECT_EQ(h.wFormatTag, kind.formatTag) << e.kind;
      // The block must be exactly the header and the extra bytes it announces, so that it can be
      // copied by its stated size.
      EXPECT_EQ(format.Bytes().size(), sizeof(WAVEFORMATEX) + h.cbSize);
      EXPECT_GT(h.nAvgBytesPerSec, 0u);
      // The sample size belongs to the key because PCM is offered in both 8 and 16 bits.
      const std::tuple<DWORD, WORD, WORD> key{h.nSamplesPerSec, h.nChannels, h.wBitsPerSample};
      EXPECT_LT(previous, key) << e.kind;
      previous = key;
    }
  }
}

TEST(FfmpegCompressorKind, AdpcmFormatsCarryTheirBlockLayout) {
  // The block sizes and samples per block of the system's own IMA ADPCM
  // codec, which files written elsewhere carry.
  const std::vector<std::tuple<DWORD, WORD, WORD, WORD>> imaExpected = {
      {8000, 1, 256, 505},    {8000, 2, 512, 505},    {11025, 1, 256, 505},   {11025, 2, 512, 505},
      {16000, 1, 256, 505},   {16000, 2, 512, 505},   {22050, 1, 512, 1017},  {22050, 2, 1024, 1017},
      {32000, 1, 512, 1017},  {32000, 2, 1024, 1017}, {44100, 1, 1024, 2041}, {44100, 2, 2048, 2041},
      {48000, 1, 1024, 2041}, {48000, 2, 2048, 2041},
  };
  std::vector<std::tuple<DWORD, WORD, WORD, WORD>> ima;
  for (const CWaveFormatBlock& format : FfmpegOutputFormats(*FindFfmpegCompressorKind("IMA ADPCM"))) {
    const WAVEFORMATEX h = format.Header();
    ASSERT_EQ(h.cbSize, 2);
    // The only extra field. In each block a channel has a 4-byte header that holds one sample,
    // then two samples per byte: a mono block of 256 bytes gives 1 + 252 * 2 = 505.
    WORD samplesPerBlock;
    std::memcpy(&samplesPerBlock, format.Extra().data(), 2);
    ima.emplace_back(h.nSamplesPerSec, h.nChannels, h.nBlockAlign, samplesPerBlock);
    EXPECT_EQ(h.wBitsPerSample, 4);
  }
  // Whole lists are compared, so order and completeness count along with the values.
  EXPECT_EQ(ima, imaExpected);
  for (const CWaveFormatBlock& format : FfmpegOutputFormats(*FindFfmpegCompressorKind("ADPCM"))) {
    const WAVEFORMATEX h = format.Header();
    // wSamplesPerBlock, wNumCoef and the seven standard coefficient pairs.
    ASSERT_EQ(h.cbSize, 32);
    // The number of pairs follows the 2-byte samples per block. With it, seven pairs of 4 bytes
    // make up the 32 extra bytes.
    WORD coefficients;
    std::memcpy(&coefficients, format.Extra().data() + 2, 2);
    EXPECT_EQ(coefficients, 7);
  }
  // 1625 bytes per second are 25 blocks of 65 bytes, so at 8000 Hz a block stands for 320 samples.
  const WAVEFORMATEX gsm = FfmpegOutputFormats(*FindFfmpegCompressorKind("GSM 6.10")).front().Header();
  EXPECT_EQ(std::make_tuple(gsm.nSamplesPerSec, gsm.nChannels, gsm.nBlockAlign, gsm.nAvgBytesPerSec),
            std::make_tuple(8000u, WORD{1}, WORD{65}, 1625u));
}

TEST(FfmpegCompressorKind, AKindFromElsewhereHasNoFormats) {
  // The copy is equal in content but is a different object. Formats are found by the identity of
  // the kind, not by its name, so callers must keep the pointer or reference they were given.
  const FfmpegCompressorKind stranger = *FindFfmpegCompressorKind("MPEG Layer-3");
  EXPECT_TRUE(FfmpegOutputFormats(stranger).empty());
}

}  // namespace
