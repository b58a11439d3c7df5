// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegCompressorKind.h"

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <array>
#include <cstring>
#include <mutex>

namespace {

// Turns a fixed table of compressors into lists of the wave formats their encoders really produce.
// Candidates lays out the combinations for a format tag; these are tried by opening an encoder on
// a common PCM input, and the format it reports is what gets listed. MP3 takes a shorter way, with
// one trial per rate. Each list is worked out at the first request and kept under the entry's
// place in the table, so callers must pass a reference to the table's own entry, not to a copy.
constexpr std::array<FfmpegCompressorKind, 7> kKinds{{
    // {DF3DBF50-5BC4-4653-A4E1-48AC67CE40F9}
    {"MPEG Layer-3",
     "libmp3lame",
     WAVE_FORMAT_MPEGLAYER3,
     {0xDF3DBF50, 0x5BC4, 0x4653, {0xA4, 0xE1, 0x48, 0xAC, 0x67, 0xCE, 0x40, 0xF9}}},
    // {24568119-EF56-464C-BF58-0003B0289986}
    {"IMA ADPCM",
     "adpcm_ima_wav",
     WAVE_FORMAT_IMA_ADPCM,
     {0x24568119, 0xEF56, 0x464C, {0xBF, 0x58, 0x00, 0x03, 0xB0, 0x28, 0x99, 0x86}}},
    // {73477B19-6555-4F60-B781-E6410FDBA5F6}
    {"ADPCM",
     "adpcm_ms",
     WAVE_FORMAT_ADPCM,
     {0x73477B19, 0x6555, 0x4F60, {0xB7, 0x81, 0xE6, 0x41, 0x0F, 0xDB, 0xA5, 0xF6}}},
    // {06E75382-6563-4749-ACFC-533B185FD62B}
    {"GSM 6.10",
     "libgsm_ms",
     WAVE_FORMAT_GSM610,
     {0x06E75382, 0x6563, 0x4749, {0xAC, 0xFC, 0x53, 0x3B, 0x18, 0x5F, 0xD6, 0x2B}}},
    // {96228C01-CCEC-44A1-BF26-C7798493DCEA}
    {"CCITT A-Law",
     "pcm_alaw",
     WAVE_FORMAT_ALAW,
     {0x96228C01, 0xCCEC, 0x44A1, {0xBF, 0x26, 0xC7, 0x79, 0x84, 0x93, 0xDC, 0xEA}}},
    // {0DE99ED0-1FB1-4FFC-97F0-FC3804D60FCA}
    {"CCITT u-Law",
     "pcm_mulaw",
     WAVE_FORMAT_MULAW,
     {0x0DE99ED0, 0x1FB1, 0x4FFC, {0x97, 0xF0, 0xFC, 0x38, 0x04, 0xD6, 0x0F, 0xCA}}},
    // {5EDE770B-7F31-400D-8F19-8729AE741A09}
    {"PCM",
     "pcm_s16le",
     WAVE_FORMAT_PCM,
     {0x5EDE770B, 0x7F31, 0x400D, {0x8F, 0x19, 0x87, 0x29, 0xAE, 0x74, 0x1A, 0x09}}},
}};

// The rates offered for the sample-by-sample and ADPCM formats.
constexpr std::array<DWORD, 7> kRates{8000, 11025, 16000, 22050, 32000, 44100, 48000};
// MPEG audio's rates, lowest first.
constexpr std::array<DWORD, 9> kMp3Rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// Layer III bit rates in kbit/s: MPEG-1 (32 kHz and up), MPEG-2 (16 to 24
// kHz), and MPEG-2.5 (below 16 kHz), where LAME goes no higher than 64.
constexpr std::array<DWORD, 14> kMpeg1Rates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<DWORD, 14> kMpeg2Rates{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// Samples per channel in one frame: 1152 at 44100 Hz and 576 at 22050 Hz both last about 26 ms.
constexpr int kMpeg1FrameSamples = 1152;
constexpr int kMpeg2FrameSamples = 576;  // MPEG-2 and 2.5
constexpr std::array<DWORD, 8> kMpeg25Rates{8, 16, 24, 32, 40, 48, 56, 64};

// Fields left at zero are open: WorkOutFormats compares the block size only when a candidate sets
// one.
WAVEFORMATEX Candidate(WORD tag, DWORD rate, WORD channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = tag;
  format.nSamplesPerSec = rate;
  format.nChannels = channels;
  return format;
}

// What the encoders are opened with to learn their formats; any PCM does.
CWaveFormatBlock ProbeInput() {
  // 16-bit stereo at 44100 Hz: 4 bytes a block, 176400 bytes a second.
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  return CWaveFormatBlock(pcm, {});
}

std::vector<WAVEFORMATEX> Candidates(const FfmpegCompressorKind& kind) {
  std::vector<WAVEFORMATEX> candidates;
  const WORD tag = kind.formatTag;
  switch (tag) {
    case WAVE_FORMAT_MPEGLAYER3:
      // The rate has to stay the outermost loop, because WorkOutMp3Formats opens an encoder
      // whenever the rate changes. Three rates fall in each range, so there are 84 + 84 + 48 = 216
      // candidates.
      for (DWORD rate : kMp3Rates) {
        const std::span<const DWORD> kbits = rate >= 32000   ? std::span<const DWORD>(kMpeg1Rates)
                                             : rate >= 16000 ? std::span<const DWORD>(kMpeg2Rates)
                                                             : std::span<const DWORD>(kMpeg25Rates);
        for (WORD channels = 1; channels <= 2; ++channels)
          for (DWORD kbit : kbits) {
            WAVEFORMATEX format = Candidate(tag, rate, channels);
            // Kilobits are thousands of bits here: 128 kbit/s is 16000 bytes a second.
            format.nAvgBytesPerSec = kbit * 1000 / 8;
            candidates.push_back(format);
          }
      }
      break;
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_ADPCM:
      for (DWORD rate : kRates)
        for (WORD channels = 1; channels <= 2; ++channels) {
          // Windows' block sizes: 256 bytes per channel up to 11 kHz,
          // doubling with each doubling of the rate.
          WAVEFORMATEX format = Candidate(tag, rate, channels);
          // 44100 Hz stereo gives 256 * 2 * 4 = 2048 bytes, 22050 Hz mono 512; 32000 Hz shares the
          // scale of 22050.
          const DWORD scale = rate >= 44100 ? 4 : rate >= 22050 ? 2 : 1;
          format.nBlockAlign = static_cast<WORD>(256 * channels * scale);
          candidates.push_back(format);
        }
      break;
    case WAVE_FORMAT_GSM610:
      candidates.push_back(Candidate(tag, 8000, 1));  // all that GSM 06.10 carries
      break;
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
      for (DWORD rate : kRates)
        for (WORD channels = 1; channels <= 2; ++channels) candidates.push_back(Candidate(tag, rate, channels));
      break;
    case WAVE_FORMAT_PCM:
      for (DWORD rate : kRates)
        for (WORD channels = 1; channels <= 2; ++channels)
          for (WORD bits : {WORD{8}, WORD{16}}) {
            WAVEFORMATEX format = Candidate(tag, rate, channels);
            format.wBitsPerSample = bits;
            candidates.push_back(format);
          }
      break;
    // A tag without a case here gets no candidates, and so an empty list of formats.
    default:
      break;
  }
  return candidates;
}

// MP3 has over two hundred formats: the encoder is opened once per rate, to
// learn its frame size and delay there and that it takes the rate at all,
// and the formats are written from those.
std::vector<CWaveFormatBlock> WorkOutMp3Formats(const std::vector<WAVEFORMATEX>& candidates) {
  std::vector<CWaveFormatBlock> formats;
  const CWaveFormatBlock input = ProbeInput();
  // 0 is no rate in the table, so the first candidate always starts a probe.
  DWORD probedRate = 0;
  bool rateWorks = false;
  int delay = 0;
  for (const WAVEFORMATEX& candidate : candidates) {
    // Relies on candidates of one rate standing together. The first of them, mono at the lowest
    // bit rate, is probed for all the others.
    if (candidate.nSamplesPerSec != probedRate) {
      probedRate = candidate.nSamplesPerSec;
      CFfmpegAudioEncoder encoder;
      rateWorks = SUCCEEDED(encoder.Open(CWaveFormatBlock(candidate, {}), input));
      if (rateWorks) {
        MPEGLAYER3WAVEFORMAT probed;
        // Copied out of the byte block instead of cast; the reported format must be at least as
        // long as the structure.
        std::memcpy(&probed, encoder.OutputFormat().Bytes().data(), sizeof probed);
        delay = probed.nCodecDelay;
      }
    }
    // A rate that the encoder refused loses all its formats. The bit rate goes back from bytes to
    // bits: 16000 * 8 = 128000.
    if (rateWorks)
      formats.push_back(CFfmpegAudioEncoder::Mp3Format(
          candidate.nSamplesPerSec, candidate.nChannels, candidate.nAvgBytesPerSec * 8,
          candidate.nSamplesPerSec >= 32000 ? kMpeg1FrameSamples : kMpeg2FrameSamples, delay));
  }
  return formats;
}

std::vector<CWaveFormatBlock> WorkOutFormats(const FfmpegCompressorKind& kind) {
  std::vector<CWaveFormatBlock> formats;
  // An FFmpeg built without this encoder gives an empty list, and no trial is made.
  if (!avcodec_find_encoder_by_name(kind.encoder)) return formats;
  if (kind.formatTag == WAVE_FORMAT_MPEGLAYER3) return WorkOutMp3Formats(Candidates(kind));
  const CWaveFormatBlock input = ProbeInput();
  for (const WAVEFORMATEX& candidate : Candidates(kind)) {
    CFfmpegAudioEncoder encoder;
    // A refusal only drops this candidate; the others are still tried.
    if (FAILED(encoder.Open(CWaveFormatBlock(candidate, {}), input))) continue;
    const WAVEFORMATEX made = encoder.OutputFormat().Header();
    // The encoder may settle on another rate or channel count; such a format is not what the
    // candidate stands for and is left out.
    if (made.nSamplesPerSec != candidate.nSamplesPerSec || made.nChannels != candidate.nChannels) continue;
    if (candidate.nBlockAlign && made.nBlockAlign != candidate.nBlockAlign) continue;
    // The encoder's own format is kept, not the candidate, whose open fields are still zero.
    formats.push_back(encoder.OutputFormat());
  }
  return formats;
}

}  // namespace

std::span<const FfmpegCompressorKind> AllFfmpegCompressorKinds() { return kKinds; }

// The pointers lead into the static table, so they stay valid and can be passed to
// FfmpegOutputFormats.
std::vector<const FfmpegCompressorKind*> AvailableFfmpegCompressorKinds() {
  std::vector<const FfmpegCompressorKind*> available;
  for (const FfmpegCompressorKind& kind : kKinds)
    if (avcodec_find_encoder_by_name(kind.encoder)) available.push_back(&kind);
  return available;
}

const std::vector<CWaveFormatBlock>& FfmpegOutputFormats(const FfmpegCompressorKind& kind) {
  static std::array<std::vector<CWaveFormatBlock>, kKinds.size()> formats;
  static std::array<std::once_flag, kKinds.size()> once;
  static const std::vector<CWaveFormatBlock> none;
  // The index comes from the entry's address, so a kind from outside the table has none and gets
  // the empty list.
  if (&kind < kKinds.data() || &kind >= kKinds.data() + kKinds.size()) return none;
  const size_t index = static_cast<size_t>(&kind - kKinds.data());
  // With a flag for each kind, working out one list does not hold up callers asking for another;
  // callers for the same kind wait.
  std::call_once(once[index], [&] { formats[index] = WorkOutFormats(kind); });
  // The list is not changed after this, so the reference can be read from any thread without a
  // lock.
  return formats[index];
}
