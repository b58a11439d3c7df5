#include "platform/dshow/ffmpeg/CFfmpegAudioDecoder.h"

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <cerrno>

namespace {

constexpr int kBytesPerSample = 2;  // AV_SAMPLE_FMT_S16

// A layout swresample can work with: decoders that know only the channel
// count get the usual layout for it.
void UsableLayout(const AVChannelLayout& in, AVChannelLayout& out) {
  av_channel_layout_uninit(&out);
  if (in.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&out, &in) < 0)
    av_channel_layout_default(&out, in.nb_channels);
}

}  // namespace

CFfmpegAudioDecoder::~CFfmpegAudioDecoder() {
  av_channel_layout_uninit(&converter_layout_);
  av_channel_layout_uninit(&output_layout_);
}

HRESULT CFfmpegAudioDecoder::Open(const std::string& path) {
  const AvFormatLibrary* avformat = AvFormatLibrary::Get();
  if (!avformat) return FfmpegFailure(E_FAIL, "libavformat is not available");

  // The name is a file name and nothing else: "file:" keeps a name such as
  // "http://..." or "concat:a|b" from selecting another protocol, and the
  // white list keeps playlists inside the file from reaching the network.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + path;
  AVFormatContext* opened = nullptr;
  int error = avformat->open_input(&opened, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (error < 0) return FfmpegResult(error, "avformat_open_input");
  format_context_.reset(opened);

  error = avformat->find_stream_info(format_context_.get(), nullptr);
  if (error < 0) return FfmpegResult(error, "avformat_find_stream_info");

  const AVCodec* decoder = nullptr;
  stream_ = avformat->find_best_stream(format_context_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream_ < 0) return FfmpegResult(stream_, "av_find_best_stream");
  for (unsigned i = 0; i < format_context_->nb_streams; ++i)
    if (static_cast<int>(i) != stream_) format_context_->streams[i]->discard = AVDISCARD_ALL;
  const AVStream& stream = *format_context_->streams[stream_];

  codec_.reset(avcodec_alloc_context3(decoder));
  frame_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!codec_ || !frame_ || !packet_) return E_OUTOFMEMORY;
  error = avcodec_parameters_to_context(codec_.get(), stream.codecpar);
  if (error < 0) return FfmpegResult(error, "avcodec_parameters_to_context");
  codec_->pkt_timebase = stream.time_base;
  error = avcodec_open2(codec_.get(), decoder, nullptr);
  if (error < 0) return FfmpegResult(error, "avcodec_open2");

  // The first decoded frame, not the container's header, says what the
  // stream really is (HE-AAC doubles its rate, for one).
  HRESULT hr = NextFrame();
  if (hr == S_FALSE) return FfmpegFailure(VFW_E_INVALID_FILE_FORMAT, "no audio frame decodes");
  if (FAILED(hr)) return hr;
  frame_pending_ = true;
  if (frame_->sample_rate <= 0 || frame_->ch_layout.nb_channels <= 0 || frame_->ch_layout.nb_channels > 0xFFFF / kBytesPerSample)
    return FfmpegFailure(VFW_E_INVALID_FILE_FORMAT, "decoded frame has no usable format");
  UsableLayout(frame_->ch_layout, output_layout_);

  format_.wFormatTag = WAVE_FORMAT_PCM;
  format_.nChannels = static_cast<WORD>(output_layout_.nb_channels);
  format_.nSamplesPerSec = static_cast<DWORD>(frame_->sample_rate);
  format_.wBitsPerSample = 8 * kBytesPerSample;
  format_.nBlockAlign = static_cast<WORD>(format_.nChannels * kBytesPerSample);
  format_.nAvgBytesPerSec = format_.nSamplesPerSec * format_.nBlockAlign;
  format_.cbSize = 0;
  return S_OK;
}

HRESULT CFfmpegAudioDecoder::NextFrame() {
  for (;;) {
    int error = avcodec_receive_frame(codec_.get(), frame_.get());
    if (error == 0) return S_OK;
    if (error == AVERROR_EOF) return S_FALSE;
    if (error != AVERROR(EAGAIN)) return FfmpegResult(error, "avcodec_receive_frame");

    error = AvFormatLibrary::Get()->read_frame(format_context_.get(), packet_.get());
    if (error == AVERROR_EOF) {
      // Drain the decoder's delayed frames.
      error = avcodec_send_packet(codec_.get(), nullptr);
      if (error < 0 && error != AVERROR_EOF) return FfmpegResult(error, "avcodec_send_packet");
      continue;
    }
    if (error == AVERROR_INVALIDDATA) {
      // A container damaged past this point ends here, with what came
      // before it kept.
      av_log(nullptr, AV_LOG_DEBUG, "dshow: av_read_frame: damaged container, stream ends\n");
      error = avcodec_send_packet(codec_.get(), nullptr);
      if (error < 0 && error != AVERROR_EOF) return FfmpegResult(error, "avcodec_send_packet");
      continue;
    }
    if (error < 0) return FfmpegResult(error, "av_read_frame");
    if (packet_->stream_index == stream_) {
      error = avcodec_send_packet(codec_.get(), packet_.get());
      if (error == AVERROR(ENOMEM)) {
        av_packet_unref(packet_.get());
        return FfmpegResult(error, "avcodec_send_packet");
      }
      // Any other failure is a damaged packet: it is dropped and decoding
      // goes on with the next one.
    }
    av_packet_unref(packet_.get());
  }
}

HRESULT CFfmpegAudioDecoder::ConfigureConverter(const AVFrame& frame) {
  AVChannelLayout in_layout{};
  UsableLayout(frame.ch_layout, in_layout);
  const bool same = converter_ && frame.sample_rate == converter_rate_ && frame.format == converter_sample_format_ &&
                    av_channel_layout_compare(&in_layout, &converter_layout_) == 0;
  if (same) {
    av_channel_layout_uninit(&in_layout);
    return S_OK;
  }
  if (converter_) {
    // The stream changed format: what the old converter still holds belongs
    // before the new frame.
    HRESULT hr = Drain();
    if (FAILED(hr)) {
      av_channel_layout_uninit(&in_layout);
      return hr;
    }
  }
  SwrContext* converter = nullptr;
  int error = swr_alloc_set_opts2(&converter, &output_layout_, AV_SAMPLE_FMT_S16, static_cast<int>(format_.nSamplesPerSec),
                                  &in_layout, static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  converter_.reset(converter);
  if (error >= 0) error = swr_init(converter_.get());
  converter_rate_ = frame.sample_rate;
  converter_sample_format_ = frame.format;
  av_channel_layout_uninit(&converter_layout_);
  converter_layout_ = in_layout;
  if (error < 0) {
    converter_.reset();
    return FfmpegResult(error, "swr_init");
  }
  return S_OK;
}

HRESULT CFfmpegAudioDecoder::Convert(const AVFrame& frame) {
  HRESULT hr = ConfigureConverter(frame);
  if (FAILED(hr)) return hr;
  const int capacity = swr_get_out_samples(converter_.get(), frame.nb_samples);
  if (capacity < 0) return FfmpegResult(capacity, "swr_get_out_samples");
  const size_t start = pcm_.size();
  pcm_.resize(start + static_cast<size_t>(capacity) * format_.nBlockAlign);
  uint8_t* out = pcm_.data() + start;
  const int converted = swr_convert(converter_.get(), &out, capacity,
                                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted < 0) {
    pcm_.resize(start);
    return FfmpegResult(converted, "swr_convert");
  }
  pcm_.resize(start + static_cast<size_t>(converted) * format_.nBlockAlign);
  return S_OK;
}

HRESULT CFfmpegAudioDecoder::Drain() {
  for (;;) {
    const int capacity = swr_get_out_samples(converter_.get(), 0);
    if (capacity <= 0) return S_OK;
    const size_t start = pcm_.size();
    pcm_.resize(start + static_cast<size_t>(capacity) * format_.nBlockAlign);
    uint8_t* out = pcm_.data() + start;
    const int converted = swr_convert(converter_.get(), &out, capacity, nullptr, 0);
    if (converted < 0) {
      pcm_.resize(start);
      return FfmpegResult(converted, "swr_convert");
    }
    pcm_.resize(start + static_cast<size_t>(converted) * format_.nBlockAlign);
    if (converted == 0) return S_OK;
  }
}

HRESULT CFfmpegAudioDecoder::Read(std::span<const BYTE>& pcm) {
  pcm = {};
  pcm_.clear();
  if (!codec_) return E_UNEXPECTED;
  while (pcm_.empty() && !finished_) {
    HRESULT hr = frame_pending_ ? S_OK : NextFrame();
    frame_pending_ = false;
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) {
      finished_ = true;
      if (converter_) {
        hr = Drain();
        if (FAILED(hr)) return hr;
      }
      break;
    }
    hr = Convert(*frame_);
    av_frame_unref(frame_.get());
    if (FAILED(hr)) return hr;
  }
  if (pcm_.empty()) return S_FALSE;
  pcm = pcm_;
  return S_OK;
}
