// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegAudioEncoder.h"

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"
#include "platform/dshow/ffmpeg/FfmpegFrameFill.h"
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
      return output.wBitsPerSample == 8 ? "pcm_u8" : output.wBitsPerSample == 16 ? "pcm_s16le" : nullptr;
    default:
      return nullptr;
  }
}

// 16-bit samples are what the input mostly is and what LAME works in; the
// other formats only when the encoder takes no 16-bit kind.
AVSampleFormat PickSampleFormat(const AVCodec& encoder) {
  if (!encoder.sample_fmts) return AV_SAMPLE_FMT_S16;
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
      return CFfmpegAudioEncoder::Mp3Format(header.nSamplesPerSec, header.nChannels, static_cast<DWORD>(codec.bit_rate),
                                            codec.frame_size, codec.initial_padding);
    case WAVE_FORMAT_ADPCM:
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_GSM610:
      header.nBlockAlign = static_cast<WORD>(codec.block_align);
      header.wBitsPerSample = tag == WAVE_FORMAT_GSM610 ? 0 : 4;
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

HRESULT CFfmpegAudioEncoder::Open(const CWaveFormatBlock& output, const CWaveFormatBlock& input) {
  LimitFfmpegAllocations();
  PcmInputFormat pcm;
  if (!DescribePcmInput(input, pcm)) return FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "encoder input is not PCM");
  const WAVEFORMATEX wanted = output.Header();
  const char* name = EncoderFor(wanted);
  const AVCodec* encoder = name ? avcodec_find_encoder_by_name(name) : nullptr;
  if (!encoder) return FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "no encoder for the output format");
  if ((wanted.nChannels != 1 && wanted.nChannels != 2) || wanted.nSamplesPerSec == 0 ||
      wanted.nSamplesPerSec > INT32_MAX)
    return FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "output format has no usable rate or channels");

  m_codec.reset(avcodec_alloc_context3(encoder));
  if (!m_codec) return FfmpegOutOfMemory("avcodec_alloc_context3");
  m_frame.reset(av_frame_alloc());
  if (!m_frame) return FfmpegOutOfMemory("av_frame_alloc");
  m_packet.reset(av_packet_alloc());
  m_pending.reset(av_packet_alloc());
  if (!m_packet || !m_pending) return FfmpegOutOfMemory("av_packet_alloc");
  m_codec->sample_rate = static_cast<int>(wanted.nSamplesPerSec);
  m_codec->time_base = AVRational{1, m_codec->sample_rate};
  av_channel_layout_default(&m_codec->ch_layout, wanted.nChannels);
  m_codec->sample_fmt = PickSampleFormat(*encoder);
  AVDictionaryPtr options;
  if (wanted.wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
    m_codec->bit_rate = static_cast<int64_t>(wanted.nAvgBytesPerSec) * 8;
  } else if (wanted.wFormatTag == WAVE_FORMAT_ADPCM || wanted.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
    const int error = av_dict_set_int(AVInOut(options), "block_size", wanted.nBlockAlign, 0);
    if (error < 0) return FfmpegResult(error, "av_dict_set_int");
  }
  int error = avcodec_open2(m_codec.get(), encoder, AVInOut(options));
  if (error < 0) return FfmpegResult(error, "avcodec_open2");
  m_output = DescribeOutput(*m_codec, wanted.wFormatTag);

  AVChannelLayout inLayout = PcmInputLayout(pcm);
  SwrContextPtr converter;
  error = swr_alloc_set_opts2(AVInOut(converter), &m_codec->ch_layout, m_codec->sample_fmt, m_codec->sample_rate,
                              &inLayout, pcm.format, pcm.rate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  m_converter = std::move(converter);
  if (error < 0) return FfmpegResult(error, "swr_alloc_set_opts2");
  error = swr_init(m_converter.get());
  if (error < 0) return FfmpegResult(error, "swr_init");

  m_fill.frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : kVariableFrameSamples;
  m_frame->format = m_codec->sample_fmt;
  m_frame->sample_rate = m_codec->sample_rate;
  m_frame->nb_samples = m_fill.frameSize;
  error = av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
  if (error < 0) return FfmpegResult(error, "av_channel_layout_copy");
  error = av_frame_get_buffer(m_frame.get(), 0);
  if (error < 0) return FfmpegResult(error, "av_frame_get_buffer");
  m_fill.converter = m_converter.get();
  m_fill.frame = m_frame.get();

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
  AppendLe16(extra, static_cast<WORD>(static_cast<LONGLONG>(frameSamples) * bitRate / 8 / rate));
  AppendLe16(extra, 1);
  AppendLe16(extra, static_cast<WORD>(codecDelay));
  return CWaveFormatBlock(header, extra);
}

bool CFfmpegAudioEncoder::AcceptsInput(const CWaveFormatBlock& input) {
  PcmInputFormat pcm;
  return DescribePcmInput(input, pcm);
}

HRESULT CFfmpegAudioEncoder::Write(std::span<const BYTE> pcm, const PacketSink& sink) {
  if (!m_converter || m_finished) return E_UNEXPECTED;
  return m_frames->Write(pcm, [&](const uint8_t* frames, int count) { return Convert(&frames, count, sink); });
}

HRESULT CFfmpegAudioEncoder::Convert(const uint8_t* const* in, int inCount, const PacketSink& sink) {
  return FillFrames(m_fill, in, inCount, [&] { return SendFrame(sink); });
}

HRESULT CFfmpegAudioEncoder::SendFrame(const PacketSink& sink) {
  m_frame->nb_samples = m_fill.filled;
  m_frame->pts = m_samplesSent;
  m_samplesSent += m_fill.filled;
  m_fill.filled = 0;
  int error = avcodec_send_frame(m_codec.get(), m_frame.get());
  m_frame->nb_samples = m_fill.frameSize;
  if (error < 0) return FfmpegResult(error, "avcodec_send_frame");
  return ReceivePackets(sink);
}

HRESULT CFfmpegAudioEncoder::ReceivePackets(const PacketSink& sink) {
  for (;;) {
    const int error = avcodec_receive_packet(m_codec.get(), m_packet.get());
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return S_OK;
    if (error < 0) return FfmpegResult(error, "avcodec_receive_packet");
    // One packet is held back so that the last one can carry whatever
    // samples the encoder's own account leaves over.
    if (m_pending->data) {
      const LONGLONG end = m_pending->pts == AV_NOPTS_VALUE ? m_samplesOut : m_pending->pts + m_pending->duration;
      const LONGLONG upto = end < m_fill.converted ? end : m_fill.converted;
      HRESULT hr = Deliver(upto > m_samplesOut ? upto - m_samplesOut : 0, sink);
      if (FAILED(hr)) return hr;
    }
    av_packet_move_ref(m_pending.get(), m_packet.get());
  }
}

HRESULT CFfmpegAudioEncoder::Deliver(LONGLONG samples, const PacketSink& sink) {
  m_samplesOut += samples;
  const Packet packet{std::span<const BYTE>(m_pending->data, static_cast<size_t>(m_pending->size)), samples};
  HRESULT hr = sink(packet);
  av_packet_unref(m_pending.get());
  return hr;
}

HRESULT CFfmpegAudioEncoder::Finish(const PacketSink& sink) {
  if (!m_converter || m_finished) return E_UNEXPECTED;
  m_finished = true;
  HRESULT hr = Convert(nullptr, 0, sink);
  if (FAILED(hr)) return hr;
  if (m_fill.filled > 0) {
    const bool anySize = m_codec->frame_size == 0 || (m_codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    if (!anySize) {
      // Block codecs take whole blocks only: the last one is filled with
      // silence, which the fact chunk's count leaves out.
      const int error = av_samples_set_silence(m_frame->extended_data, m_fill.filled, m_fill.frameSize - m_fill.filled,
                                               m_codec->ch_layout.nb_channels, m_codec->sample_fmt);
      if (error < 0) return FfmpegResult(error, "av_samples_set_silence");
      m_fill.filled = m_fill.frameSize;
    }
    hr = SendFrame(sink);
    if (FAILED(hr)) return hr;
  }
  const int error = avcodec_send_frame(m_codec.get(), nullptr);
  if (error < 0) return FfmpegResult(error, "avcodec_send_frame");
  hr = ReceivePackets(sink);
  if (FAILED(hr)) return hr;
  if (m_pending->data) return Deliver(m_fill.converted - m_samplesOut, sink);
  return S_OK;
}
