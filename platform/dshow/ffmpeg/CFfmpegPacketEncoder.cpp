// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegPacketEncoder.h"

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <climits>

namespace {

// Frames handed to an encoder that takes any frame size.
constexpr int kVariableFrameSamples = 4096;
constexpr int kOpusRate = 48000;
constexpr int kMp3Channels = 2;
constexpr int kSurroundChannels = 8;  // 7.1
// FLAC keeps 16 bits or 24: what libavcodec's encoder writes.
constexpr int kFlacDeepBits = 24;

bool Offers(const AVSampleFormat* formats, AVSampleFormat format) {
  for (; formats && *formats != AV_SAMPLE_FMT_NONE; ++formats)
    if (*formats == format) return true;
  return false;
}

// FLAC's samples hold the input's bits; the lossy encoders work in float.
AVSampleFormat PickSampleFormat(const AVCodec& encoder, AudioFileType type, bool deep) {
  const AVSampleFormat* formats = encoder.sample_fmts;
  if (type == AudioFileType::kFlac) return deep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
  for (AVSampleFormat format : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16})
    if (Offers(formats, format)) return format;
  return formats ? formats[0] : AV_SAMPLE_FMT_S16;
}

// The rate asked for when the encoder takes it, else the lowest it takes
// above, else its highest.
int PickRate(const AVCodec& encoder, int wanted) {
  if (!encoder.supported_samplerates) return wanted;
  int above = 0;
  int highest = 0;
  for (const int* rate = encoder.supported_samplerates; *rate; ++rate) {
    if (*rate == wanted) return wanted;
    if (*rate > wanted && (above == 0 || *rate < above)) above = *rate;
    highest = std::max(highest, *rate);
  }
  return above ? above : highest;
}

bool OffersLayout(const AVCodec& encoder, const AVChannelLayout& layout) {
  if (!encoder.ch_layouts) return true;
  for (const AVChannelLayout* offered = encoder.ch_layouts; offered->nb_channels; ++offered)
    if (av_channel_layout_compare(offered, &layout) == 0) return true;
  return false;
}

// The input's layout when the encoder takes it and the channel count is
// the input's, else the usual layout of the count, else any the encoder
// has of that count, else stereo.
void PickLayout(const AVCodec& encoder, const AVChannelLayout& input, int channels, AVChannelLayout& out) {
  if (channels == input.nb_channels && OffersLayout(encoder, input) && av_channel_layout_copy(&out, &input) >= 0)
    return;
  av_channel_layout_uninit(&out);
  av_channel_layout_default(&out, channels);
  if (OffersLayout(encoder, out)) return;
  for (const AVChannelLayout* offered = encoder.ch_layouts; offered && offered->nb_channels; ++offered)
    if (offered->nb_channels == channels && av_channel_layout_copy(&out, offered) >= 0) return;
  av_channel_layout_uninit(&out);
  av_channel_layout_default(&out, 2);
}

}  // namespace

HRESULT CFfmpegPacketEncoder::Open(const AudioFileSetting& setting, const PcmInputFormat& input) {
  LimitFfmpegAllocations();
  const AVCodec* encoder = avcodec_find_encoder_by_name(AudioFileEncoderName(setting.type));
  if (!encoder) return FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "no encoder for the file type");
  m_codec.reset(avcodec_alloc_context3(encoder));
  if (!m_codec) return FfmpegOutOfMemory("avcodec_alloc_context3");

  const bool deep = input.validBits > 16 || input.format == AV_SAMPLE_FMT_FLT || input.format == AV_SAMPLE_FMT_DBL;
  m_codec->sample_fmt = PickSampleFormat(*encoder, setting.type, deep);
  if (setting.type == AudioFileType::kFlac && deep) m_codec->bits_per_raw_sample = kFlacDeepBits;
  const int wantedRate = setting.type == AudioFileType::kOpus ? kOpusRate : setting.rate ? setting.rate : input.rate;
  m_codec->sample_rate = PickRate(*encoder, wantedRate);
  m_codec->time_base = AVRational{1, m_codec->sample_rate};
  const int most = setting.type == AudioFileType::kMp3 ? kMp3Channels : kSurroundChannels;
  const int channels = std::min(setting.channels ? setting.channels : input.channels, most);
  AVChannelLayout inLayout = PcmInputLayout(input);
  PickLayout(*encoder, inLayout, channels, m_codec->ch_layout);

  if (setting.bitRate > 0) {
    m_codec->bit_rate = setting.bitRate;
  } else if (setting.type == AudioFileType::kFlac) {
    m_codec->compression_level = setting.quality;
  } else {
    // LAME's V and Vorbis' q, as the ffmpeg command's -q:a gives them.
    m_codec->flags |= AV_CODEC_FLAG_QSCALE;
    m_codec->global_quality = setting.quality * FF_QP2LAMBDA;
  }
  const int error = avcodec_open2(m_codec.get(), encoder, nullptr);
  av_channel_layout_uninit(&inLayout);
  if (error < 0) return FfmpegResult(error, "avcodec_open2");
  const bool anySize = m_codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
  return m_feed.Open(*m_codec, input,
                     m_codec->frame_size > 0 && !anySize ? m_codec->frame_size : kVariableFrameSamples);
}

HRESULT CFfmpegPacketEncoder::Write(const uint8_t* frames, int count, const PacketSink& sink) {
  if (!m_feed.IsOpen() || m_finished) return E_UNEXPECTED;
  return m_feed.Convert(&frames, count, sink);
}

HRESULT CFfmpegPacketEncoder::Finish(const PacketSink& sink) {
  if (!m_feed.IsOpen() || m_finished) return E_UNEXPECTED;
  m_finished = true;
  HRESULT hr = m_feed.Convert(nullptr, 0, sink);
  if (FAILED(hr)) return hr;
  // Every encoder here takes a short last frame and trims what it pads.
  hr = m_feed.SendLastFrame(false, sink);
  if (FAILED(hr)) return hr;
  return m_feed.Drain(sink);
}
