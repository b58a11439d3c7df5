// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegAudioEncoder.h"

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"
#include "platform/win32/LittleEndian.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Frames handed to an encoder that takes any frame size (PCM, G.711).
constexpr int kVariableFrameSamples = 4096;

// Selects by encoder name, so whether the linked FFmpeg has that encoder shows only when Open
// looks the name up. Null means the format has no encoder here, and Open refuses it.
const char* EncoderFor(const WAVEFORMATEX& output) {
  switch (output.wFormatTag) {
    case WAVE_FORMAT_MPEGLAYER3:
      return "libmp3lame";
    case WAVE_FORMAT_IMA_ADPCM:
      return "adpcm_ima_wav";
    case WAVE_FORMAT_ADPCM:
      return "adpcm_ms";
    case WAVE_FORMAT_GSM610:
      return "libgsm_ms";
    case WAVE_FORMAT_ALAW:
      return "pcm_alaw";
    case WAVE_FORMAT_MULAW:
      return "pcm_mulaw";
    case WAVE_FORMAT_PCM:
      // WAVE PCM is unsigned at 8 bits and signed little-endian at 16. Other depths, such as 24,
      // give null.
      return output.wBitsPerSample == 8 ? "pcm_u8" : output.wBitsPerSample == 16 ? "pcm_s16le" : nullptr;
    default:
      return nullptr;
  }
}

// 16-bit samples are what the input mostly is and what LAME works in; the
// other formats only when the encoder takes no 16-bit kind.
AVSampleFormat PickSampleFormat(const AVCodec& encoder) {
  // An encoder without a format list states no preference, so 16-bit interleaved is assumed.
  if (!encoder.sample_fmts) return AV_SAMPLE_FMT_S16;
  // The list ends with AV_SAMPLE_FMT_NONE. The first 16-bit entry wins, planar or interleaved:
  // from S32P, FLTP, S16P the result is S16P.
  for (const AVSampleFormat* format = encoder.sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
    if (*format == AV_SAMPLE_FMT_S16 || *format == AV_SAMPLE_FMT_S16P) return *format;
  return encoder.sample_fmts[0];
}

// The format record of what an opened encoder emits, as a WAVE file's fmt
// chunk (and Windows' codecs) describe it.
CWaveFormatBlock DescribeOutput(const AVCodecContext& codec, WORD tag) {
  WAVEFORMATEX header{};
  header.wFormatTag = tag;
  header.nChannels = static_cast<WORD>(codec.ch_layout.nb_channels);
  header.nSamplesPerSec = static_cast<DWORD>(codec.sample_rate);
  std::vector<BYTE> extra;
  switch (tag) {
    case WAVE_FORMAT_MPEGLAYER3:
      // Returns at once because MP3 has its own tail of fields. The values come from the opened
      // codec, not from the caller's request.
      return CFfmpegAudioEncoder::Mp3Format(header.nSamplesPerSec, header.nChannels, static_cast<DWORD>(codec.bit_rate),
                                            codec.frame_size, codec.initial_padding);
    case WAVE_FORMAT_ADPCM:
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_GSM610:
      header.nBlockAlign = static_cast<WORD>(codec.block_align);
      header.wBitsPerSample = tag == WAVE_FORMAT_GSM610 ? 0 : 4;
      // Multiplies before dividing, in 64 bits, since rate times block size can exceed 32 bits. A
      // 65-byte block of 320 samples at 8000 Hz gives 8000 * 65 / 320 = 1625 bytes per second.
      // frame_size must not be zero here.
      header.nAvgBytesPerSec =
          static_cast<DWORD>(static_cast<LONGLONG>(codec.sample_rate) * codec.block_align / codec.frame_size);
      if (tag == WAVE_FORMAT_ADPCM && codec.extradata_size > 0) {
        // wSamplesPerBlock, the coefficient count and the coefficients.
        extra.assign(codec.extradata, codec.extradata + codec.extradata_size);
      } else {
        AppendLe16(extra, static_cast<WORD>(codec.frame_size));  // wSamplesPerBlock
      }
      break;
    default: {  // PCM and G.711: fixed bits per sample
      // The depth follows from the codec, so A-law and mu-law get 8 whatever the caller's header
      // said. For 16-bit stereo at 44100 Hz the block is 2 * 16 / 8 = 4 bytes and the byte rate
      // 176400.
      const int bits = av_get_bits_per_sample(codec.codec_id);
      header.wBitsPerSample = static_cast<WORD>(bits);
      header.nBlockAlign = static_cast<WORD>(header.nChannels * bits / 8);
      header.nAvgBytesPerSec = header.nSamplesPerSec * header.nBlockAlign;
      break;
    }
  }
  return CWaveFormatBlock(header, extra);
}

}  // namespace

// Refuses unusable formats before allocating anything, fills in the codec context, opens it, and
// only then describes the output and opens the feed.
HRESULT CFfmpegAudioEncoder::Open(const CWaveFormatBlock& output, const CWaveFormatBlock& input) {
  LimitFfmpegAllocations();
  PcmInputFormat pcm;
  if (!DescribePcmInput(input, pcm)) return FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "encoder input is not PCM");
  const WAVEFORMATEX wanted = output.Header();
  const char* name = EncoderFor(wanted);
  const AVCodec* encoder = name ? avcodec_find_encoder_by_name(name) : nullptr;
  if (!encoder) return FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "no encoder for the output format");
  // A zero rate would give a time base of 1/0 and a division by zero in Mp3Format; libavcodec
  // keeps the rate in an int, hence the upper bound.
  if ((wanted.nChannels != 1 && wanted.nChannels != 2) || wanted.nSamplesPerSec == 0 ||
      wanted.nSamplesPerSec > INT32_MAX)
    return FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "output format has no usable rate or channels");

  m_codec.reset(avcodec_alloc_context3(encoder));
  if (!m_codec) return FfmpegOutOfMemory("avcodec_alloc_context3");
  m_pending.reset(av_packet_alloc());
  if (!m_pending) return FfmpegOutOfMemory("av_packet_alloc");
  m_codec->sample_rate = static_cast<int>(wanted.nSamplesPerSec);
  // One tick is one sample, so packet timestamps and durations can be compared directly with
  // sample counts in HoldingBack.
  m_codec->time_base = AVRational{1, m_codec->sample_rate};
  av_channel_layout_default(&m_codec->ch_layout, wanted.nChannels);
  m_codec->sample_fmt = PickSampleFormat(*encoder);
  AVDictionaryPtr options;
  if (wanted.wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
    // Bytes to bits per second: 16000 becomes 128000. Widened first so that the product cannot
    // overflow.
    m_codec->bit_rate = static_cast<int64_t>(wanted.nAvgBytesPerSec) * 8;
  } else if (wanted.wFormatTag == WAVE_FORMAT_ADPCM || wanted.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
    // The block size is a private option of the ADPCM encoders and so travels in the dictionary. A
    // size the encoder refuses makes avcodec_open2 fail.
    const int error = av_dict_set_int(AVInOut(options), "block_size", wanted.nBlockAlign, 0);
    if (error < 0) return FfmpegResult(error, "av_dict_set_int");
  }
  const int error = avcodec_open2(m_codec.get(), encoder, AVInOut(options));
  if (error < 0) return FfmpegResult(error, "avcodec_open2");
  // Must follow avcodec_open2, which fills in the frame size, block size, extradata and padding
  // read here.
  m_output = DescribeOutput(*m_codec, wanted.wFormatTag);

  // Encoders that take any frame size report 0, which cannot serve as a chunk length.
  const HRESULT hr = m_feed.Open(*m_codec, pcm, m_codec->frame_size > 0 ? m_codec->frame_size : kVariableFrameSamples);
  if (FAILED(hr)) return hr;
  m_frames.emplace(pcm);
  return S_OK;
}

CWaveFormatBlock CFfmpegAudioEncoder::Mp3Format(DWORD rate, WORD channels, DWORD bitRate, int frameSamples,
                                                int codecDelay) {
  WAVEFORMATEX header{};
  header.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  header.nChannels = channels;
  header.nSamplesPerSec = rate;
  header.nAvgBytesPerSec = bitRate / 8;
  header.nBlockAlign = 1;
  header.wBitsPerSample = 0;
  // The rest of MPEGLAYER3WAVEFORMAT: wID, fdwFlags, nBlockSize (a frame's
  // bytes without padding), nFramesPerBlock, nCodecDelay.
  std::vector<BYTE> extra;
  AppendLe16(extra, MPEGLAYER3_ID_MPEG);
  AppendLe32(extra, MPEGLAYER3_FLAG_PADDING_ISO);
  // For 1152 samples at 128000 bit/s and 44100 Hz this is 1152 * 128000 / 8 / 44100 = 417, rounded
  // down. `rate` must not be zero.
  AppendLe16(extra, static_cast<WORD>(static_cast<LONGLONG>(frameSamples) * bitRate / 8 / rate));
  AppendLe16(extra, 1);
  AppendLe16(extra, static_cast<WORD>(codecDelay));
  return CWaveFormatBlock(header, extra);
}

// Runs the same check that Open starts with, so the two agree about the input. Open can still
// refuse because of the output format.
bool CFfmpegAudioEncoder::AcceptsInput(const CWaveFormatBlock& input) {
  PcmInputFormat pcm;
  return DescribePcmInput(input, pcm);
}

HRESULT CFfmpegAudioEncoder::Write(std::span<const BYTE> pcm, const PacketSink& sink) {
  if (!m_feed.IsOpen() || m_finished) return E_UNEXPECTED;
  const CFfmpegFrameFeed::PacketSink held = HoldingBack(sink);
  // m_frames passes on whole sample frames only. They are interleaved, so the converter gets the
  // address of a single plane pointer.
  return m_frames->Write(pcm, [&](const uint8_t* frames, int count) { return m_feed.Convert(&frames, count, held); });
}

// The returned function refers to `sink` without copying it, so it must not outlive the caller's
// sink. Write and Finish keep it in a local for that reason.
CFfmpegFrameFeed::PacketSink CFfmpegAudioEncoder::HoldingBack(const PacketSink& sink) {
  return [this, &sink](AVPacket& packet) {
    // Non-null data marks a held packet. The first packet finds none and is only stored.
    if (m_pending->data) {
      // A packet without a timestamp ends where the account stands and so is credited with no
      // samples.
      const LONGLONG end = m_pending->pts == AV_NOPTS_VALUE ? m_samplesOut : m_pending->pts + m_pending->duration;
      // The cap keeps padding out of the account. With timestamp -1105 and duration 1152, the
      // first packet ends at 47 and is credited with 47 samples; the next ends at 1199 and gets
      // 1152, provided that many were converted.
      const LONGLONG upto = std::min(end, m_feed.Converted());
      const HRESULT hr = Deliver(upto > m_samplesOut ? upto - m_samplesOut : 0, sink);
      if (FAILED(hr)) return hr;
    }
    // Takes over the packet's reference. The destination must be empty, which Deliver ensures by
    // releasing the previous packet.
    av_packet_move_ref(m_pending.get(), &packet);
    return S_OK;
  };
}

HRESULT CFfmpegAudioEncoder::Deliver(LONGLONG samples, const PacketSink& sink) {
  m_samplesOut += samples;
  const Packet packet{std::span<const BYTE>(m_pending->data, static_cast<size_t>(m_pending->size)), samples};
  HRESULT hr = sink(packet);
  // Released even when the sink failed, so that m_pending is empty again.
  av_packet_unref(m_pending.get());
  return hr;
}

HRESULT CFfmpegAudioEncoder::Finish(const PacketSink& sink) {
  if (!m_feed.IsOpen() || m_finished) return E_UNEXPECTED;
  // Set before any work, so a Finish that fails cannot be repeated.
  m_finished = true;
  const CFfmpegFrameFeed::PacketSink held = HoldingBack(sink);
  // Empty input makes the converter give up the samples it still holds; they must reach the feed
  // before its last frame is sent.
  HRESULT hr = m_feed.Convert(nullptr, 0, held);
  if (FAILED(hr)) return hr;
  // Block codecs take whole blocks only: the last one is filled with
  // silence, which the fact chunk's count leaves out.
  const bool anySize = m_codec->frame_size == 0 || (m_codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  hr = m_feed.SendLastFrame(!anySize, held);
  if (FAILED(hr)) return hr;
  hr = m_feed.Drain(held);
  if (FAILED(hr)) return hr;
  // The last packet takes whatever remains, so the sum equals SampleCount(): with 1000 converted
  // and 960 accounted for, it gets 40.
  if (m_pending->data) return Deliver(m_feed.Converted() - m_samplesOut, sink);
  return S_OK;
}
