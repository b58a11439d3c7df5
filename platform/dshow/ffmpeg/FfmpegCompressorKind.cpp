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

constexpr std::array<FfmpegCompressorKind, 7> kKinds{{
    {"MPEG Layer-3", "libmp3lame", WAVE_FORMAT_MPEGLAYER3},
    {"IMA ADPCM", "adpcm_ima_wav", WAVE_FORMAT_IMA_ADPCM},
    {"ADPCM", "adpcm_ms", WAVE_FORMAT_ADPCM},
    {"GSM 6.10", "libgsm_ms", WAVE_FORMAT_GSM610},
    {"CCITT A-Law", "pcm_alaw", WAVE_FORMAT_ALAW},
    {"CCITT u-Law", "pcm_mulaw", WAVE_FORMAT_MULAW},
    {"PCM", "pcm_s16le", WAVE_FORMAT_PCM},
}};

// The rates offered for the sample-by-sample and ADPCM formats.
constexpr std::array<DWORD, 7> kRates{8000, 11025, 16000, 22050, 32000, 44100, 48000};
// MPEG audio's rates, lowest first.
constexpr std::array<DWORD, 9> kMp3Rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// Layer III bit rates in kbit/s: MPEG-1 (32 kHz and up), MPEG-2 (16 to 24
// kHz), and MPEG-2.5 (below 16 kHz), where LAME goes no higher than 64.
constexpr std::array<DWORD, 14> kMpeg1Rates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<DWORD, 14> kMpeg2Rates{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<DWORD, 8> kMpeg25Rates{8, 16, 24, 32, 40, 48, 56, 64};

WAVEFORMATEX Candidate(WORD tag, DWORD rate, WORD channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = tag;
  format.nSamplesPerSec = rate;
  format.nChannels = channels;
  return format;
}

// What the encoders are opened with to learn their formats; any PCM does.
CWaveFormatBlock ProbeInput() {
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  return CWaveFormatBlock(pcm, {});
}

std::vector<WAVEFORMATEX> Candidates(const FfmpegCompressorKind& kind) {
  std::vector<WAVEFORMATEX> candidates;
  const WORD tag = kind.formatTag;
  switch (tag) {
    case WAVE_FORMAT_MPEGLAYER3:
      for (DWORD rate : kMp3Rates) {
        const std::span<const DWORD> kbits = rate >= 32000 ? std::span<const DWORD>(kMpeg1Rates)
                                             : rate >= 16000 ? std::span<const DWORD>(kMpeg2Rates)
                                                             : std::span<const DWORD>(kMpeg25Rates);
        for (WORD channels = 1; channels <= 2; ++channels)
          for (DWORD kbit : kbits) {
            WAVEFORMATEX format = Candidate(tag, rate, channels);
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
          for (WORD bits : {8, 16}) {
            WAVEFORMATEX format = Candidate(tag, rate, channels);
            format.wBitsPerSample = bits;
            candidates.push_back(format);
          }
      break;
    default: break;
  }
  return candidates;
}

std::vector<CWaveFormatBlock> WorkOutFormats(const FfmpegCompressorKind& kind) {
  std::vector<CWaveFormatBlock> formats;
  if (!avcodec_find_encoder_by_name(kind.encoder)) return formats;
  const CWaveFormatBlock input = ProbeInput();
  for (const WAVEFORMATEX& candidate : Candidates(kind)) {
    CFfmpegAudioEncoder encoder;
    if (FAILED(encoder.Open(CWaveFormatBlock(candidate, {}), input))) continue;
    // An encoder that quietly clamps (LAME's bit rate at low rates) would
    // list one format twice; only what it was asked for is kept.
    const WAVEFORMATEX made = encoder.OutputFormat().Header();
    if (made.nSamplesPerSec != candidate.nSamplesPerSec || made.nChannels != candidate.nChannels) continue;
    if (candidate.nAvgBytesPerSec && made.nAvgBytesPerSec != candidate.nAvgBytesPerSec) continue;
    if (candidate.nBlockAlign && made.nBlockAlign != candidate.nBlockAlign) continue;
    formats.push_back(encoder.OutputFormat());
  }
  return formats;
}

}  // namespace

std::span<const FfmpegCompressorKind> AllFfmpegCompressorKinds() { return kKinds; }

std::vector<const FfmpegCompressorKind*> AvailableFfmpegCompressorKinds() {
  std::vector<const FfmpegCompressorKind*> available;
  for (const FfmpegCompressorKind& kind : kKinds)
    if (avcodec_find_encoder_by_name(kind.encoder)) available.push_back(&kind);
  return available;
}

const FfmpegCompressorKind* FindFfmpegCompressorKind(const char* friendlyName) {
  for (const FfmpegCompressorKind& kind : kKinds)
    if (std::strcmp(kind.friendlyName, friendlyName) == 0) return &kind;
  return nullptr;
}

const std::vector<CWaveFormatBlock>& FfmpegOutputFormats(const FfmpegCompressorKind& kind) {
  static std::array<std::vector<CWaveFormatBlock>, kKinds.size()> formats;
  static std::array<std::once_flag, kKinds.size()> once;
  static const std::vector<CWaveFormatBlock> none;
  if (&kind < kKinds.data() || &kind >= kKinds.data() + kKinds.size()) return none;
  const size_t index = static_cast<size_t>(&kind - kKinds.data());
  std::call_once(once[index], [&] { formats[index] = WorkOutFormats(kind); });
  return formats[index];
}
