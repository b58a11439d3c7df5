// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegFrameFeed.h"

#include "platform/dshow/ffmpeg/FfmpegResult.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

// Turns PCM chunks of any length into encoder frames and hands the resulting packets to a sink.
// Open prepares one frame that is reused throughout; Convert fills it through the resampler and
// calls SendFrame whenever it is full, and SendFrame collects the packets at once. To end a
// stream, call Convert with null input, then SendLastFrame, then Drain, or samples still held in
// the converter or encoder are lost.
HRESULT CFfmpegFrameFeed::Open(AVCodecContext& codec, const PcmInputFormat& input, int frameSize) {
  m_frame.reset(av_frame_alloc());
  if (!m_frame) return FfmpegOutOfMemory("av_frame_alloc");
  m_packet.reset(av_packet_alloc());
  if (!m_packet) return FfmpegOutOfMemory("av_packet_alloc");
  AVChannelLayout inLayout = PcmInputLayout(input);
  SwrContextPtr converter;
  int error = swr_alloc_set_opts2(AVInOut(converter), &codec.ch_layout, codec.sample_fmt, codec.sample_rate, &inLayout,
                                  input.format, input.rate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  if (error < 0) return FfmpegResult(error, "swr_alloc_set_opts2");
  error = swr_init(converter.get());
  if (error < 0) return FfmpegResult(error, "swr_init");

  m_frame->format = codec.sample_fmt;
  m_frame->sample_rate = codec.sample_rate;
  m_frame->nb_samples = frameSize;
  error = av_channel_layout_copy(&m_frame->ch_layout, &codec.ch_layout);
  if (error < 0) return FfmpegResult(error, "av_channel_layout_copy");
  // Allocates from the format, layout and sample count set above, so those must come first.
  error = av_frame_get_buffer(m_frame.get(), 0);
  if (error < 0) return FfmpegResult(error, "av_frame_get_buffer");
  // Set last, because IsOpen tests the converter: a first Open that fails midway leaves the feed
  // not open.
  m_codec = &codec;
  m_frameSize = frameSize;
  m_converter = std::move(converter);
  return S_OK;
}

HRESULT CFfmpegFrameFeed::Convert(const uint8_t* const* in, int count, const PacketSink& sink) {
  AVFrame& frame = *m_frame;
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format);
  const int channels = frame.ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  // Bytes per sample step within one plane: packed 16-bit stereo has one plane and 2 * 2 = 4
  // bytes, planar float has a plane per channel and 4 bytes.
  const int sampleBytes = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  if (planes > AV_NUM_DATA_POINTERS) return E_UNEXPECTED;  // more than 7.1 is never asked for
  // A null input flushes the resampler; an empty one only takes out what
  // the converter holds.
  static const uint8_t* const kNoInput[1] = {nullptr};
  const uint8_t* const* source = in;
  uint8_t* out[AV_NUM_DATA_POINTERS] = {};
  for (;;) {
    // The encoder may still hold a reference to the frame sent last, so its buffers are replaced
    // if shared before new samples go in. A partly filled frame has not been sent since and needs
    // no check.
    if (m_filled == 0) {
      const int error = av_frame_make_writable(&frame);
      if (error < 0) return FfmpegResult(error, "av_frame_make_writable");
    }
    for (int plane = 0; plane < planes; ++plane) out[plane] = frame.extended_data[plane] + m_filled * sampleBytes;
    const int space = m_frameSize - m_filled;
    // The converter keeps input that does not fit. With frames of 1024, 1000 already filled and
    // 2000 coming in at an unchanged rate, the passes yield 24, 1024 and 952: two frames are sent
    // and 952 samples wait.
    const int converted = swr_convert(m_converter.get(), out, space, const_cast<const uint8_t**>(source), count);
    if (converted < 0) return FfmpegResult(converted, "swr_convert");
    // The input is consumed by the first pass and must not be fed twice. A null source stays null,
    // so a flush goes on flushing.
    if (source != nullptr) source = kNoInput;
    count = 0;
    m_filled += converted;
    m_converted += converted;
    if (m_filled < m_frameSize) return S_OK;
    const HRESULT hr = SendFrame(sink);
    if (FAILED(hr)) return hr;
  }
}

HRESULT CFfmpegFrameFeed::SendLastFrame(bool padToFrame, const PacketSink& sink) {
  if (m_filled == 0) return S_OK;
  if (padToFrame) {
    // With 952 of 1024 samples filled, the last 72 become silence. They are not added to
    // m_converted.
    const int error = av_samples_set_silence(m_frame->extended_data, m_filled, m_frameSize - m_filled,
                                             m_codec->ch_layout.nb_channels, m_codec->sample_fmt);
    if (error < 0) return FfmpegResult(error, "av_samples_set_silence");
    m_filled = m_frameSize;
  }
  return SendFrame(sink);
}

HRESULT CFfmpegFrameFeed::Drain(const PacketSink& sink) {
  const int error = avcodec_send_frame(m_codec, nullptr);
  if (error < 0) return FfmpegResult(error, "avcodec_send_frame");
  return ReceivePackets(sink);
}

HRESULT CFfmpegFrameFeed::SendFrame(const PacketSink& sink) {
  m_frame->nb_samples = m_filled;
  // Times count samples, so frames of 1024 get 0, 1024, 2048; this relies on a codec time base of
  // one over the sample rate.
  m_frame->pts = m_samplesSent;
  m_samplesSent += m_filled;
  m_filled = 0;
  const int error = avcodec_send_frame(m_codec, m_frame.get());
  // Restores the full size after a short frame, since av_frame_make_writable sizes a new buffer by
  // nb_samples.
  m_frame->nb_samples = m_frameSize;
  if (error < 0) return FfmpegResult(error, "avcodec_send_frame");
  return ReceivePackets(sink);
}

HRESULT CFfmpegFrameFeed::ReceivePackets(const PacketSink& sink) {
  for (;;) {
    const int error = avcodec_receive_packet(m_codec, m_packet.get());
    // EAGAIN means the encoder wants more input, EOF that it is drained. Reading up to here each
    // time leaves room for the next frame.
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return S_OK;
    if (error < 0) return FfmpegResult(error, "avcodec_receive_packet");
    const HRESULT hr = sink(*m_packet);
    av_packet_unref(m_packet.get());
    if (FAILED(hr)) return hr;
  }
}
