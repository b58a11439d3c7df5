// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegAudioDecoder.h"

#include "platform/dshow/EarlyEnd.h"
#include "platform/dshow/ErrnoResult.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"
#include "platform/dshow/ffmpeg/FfmpegAudioTags.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"
#include "platform/win32/win32_debug.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <cerrno>
#include <cstring>

namespace {

// Turns one audio stream of a file into blocks of interleaved PCM. Open sets up the demuxer and
// decoder and decodes one frame to learn the format; Read converts that frame first and then those
// that NextFrame brings, collecting the result in m_pcm. Rate and channels of the output are fixed
// by Open, so the converter is set up anew when the source changes midway, and Drain empties it
// then and at the end. EndCheck compares the file's state and the frames Read has counted with
// what Open recorded.
constexpr int kBytesPerSample = 2;      // AV_SAMPLE_FMT_S16
constexpr int kDeepBytesPerSample = 4;  // AV_SAMPLE_FMT_S32
constexpr WORD kDeepValidBits = 24;     // what FLAC and 24-bit WAV keep

// The change time is compared too, because it moves even when a program rewrites the file and puts
// the modification time back. A mere change of permissions therefore counts as a difference as
// well.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// WAVEFORMATEXTENSIBLE of 24 valid bits in 32 (or of 16) with the layout's
// channel mask (0 when it has none).
CWaveFormatBlock ExtensibleFormat(const WAVEFORMATEX& pcm, WORD containerBits, WORD validBits, DWORD mask) {
  WAVEFORMATEX header = pcm;
  header.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  header.wBitsPerSample = containerBits;
  // For stereo in 32-bit containers this is 2 * 32 / 8 = 8 bytes per frame, so 48000 Hz gives
  // 384000 bytes per second.
  header.nBlockAlign = static_cast<WORD>(header.nChannels * containerBits / 8);
  header.nAvgBytesPerSec = header.nSamplesPerSec * header.nBlockAlign;
  // WAVEFORMATEXTENSIBLE adds 22 bytes to WAVEFORMATEX: the valid bits at 0, the channel mask at 2
  // and the sub-format at 6.
  std::vector<BYTE> extra(22);
  extra[0] = static_cast<BYTE>(validBits);
  extra[1] = static_cast<BYTE>(validBits >> 8);
  std::memcpy(&extra[2], &mask, sizeof mask);
  static constexpr BYTE kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  std::memcpy(&extra[6], kPcmSubFormat, sizeof kPcmSubFormat);
  return CWaveFormatBlock(header, extra);
}

// Float formats answer false, so a source that decodes to float gets no 24-bit format.
bool IsDeepInteger(AVSampleFormat format) {
  return format == AV_SAMPLE_FMT_S32 || format == AV_SAMPLE_FMT_S32P || format == AV_SAMPLE_FMT_S64 ||
         format == AV_SAMPLE_FMT_S64P;
}

// A layout swresample can work with: decoders that know only the channel
// count get the usual layout for it.
void UsableLayout(const AVChannelLayout& in, AVChannelLayout& out) {
  // Releases what the target held before, so it must be a zeroed or valid layout on entry.
  av_channel_layout_uninit(&out);
  if (in.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&out, &in) < 0)
    av_channel_layout_default(&out, in.nb_channels);
}

// In 100 ns units; -1 when neither the stream nor the file states a length.
LONGLONG StreamDuration(const AVFormatContext& file, const AVStream& stream) {
  constexpr AVRational kHundredNanoseconds{1, 10000000};
  // An unknown duration is a negative value in FFmpeg, so the test for more than 0 drops it too.
  // With a time base of 1/44100, a duration of 441000 becomes 100000000, which is 10 s.
  if (stream.duration > 0 && stream.time_base.num > 0 && stream.time_base.den > 0)
    return av_rescale_q(stream.duration, stream.time_base, kHundredNanoseconds);
  if (file.duration > 0) return av_rescale_q(file.duration, AV_TIME_BASE_Q, kHundredNanoseconds);
  return -1;
}

}  // namespace

// The layouts are plain C structs that may own a channel map, and no handle class frees them.
CFfmpegAudioDecoder::~CFfmpegAudioDecoder() {
  av_channel_layout_uninit(&m_converterLayout);
  av_channel_layout_uninit(&m_outputLayout);
}

HRESULT CFfmpegAudioDecoder::Open(const std::string& path) {
  LimitFfmpegAllocations();
  const AvFormatLibrary* avformat = AvFormatLibrary::Get();
  if (!avformat) return FfmpegFailure(E_FAIL, "libavformat is not available");

  // The name is a file name and nothing else: "file:" keeps a name such as
  // "http://..." or "concat:a|b" from selecting another protocol, and the
  // white list keeps playlists inside the file from reaching the network.
  AVDictionaryPtr options;
  int error = av_dict_set(AVInOut(options), "protocol_whitelist", "file", 0);
  if (error < 0) return FfmpegResult(error, "av_dict_set");
  const std::string url = "file:" + path;
  AVFormatContextPtr opened;
  error = avformat->open_input(AVInOut(opened), url.c_str(), nullptr, AVInOut(options));
  if (error < 0) {
    const HRESULT hr = FfmpegResult(error, "avformat_open_input");
    // What no demuxer reads fails in many ways (EINVAL for noise that one
    // took for a moment); only the file's own refusals say more.
    return hr == E_INVALIDARG || hr == E_FAIL ? VFW_E_INVALID_FILE_FORMAT : hr;
  }
  m_formatContext = std::move(opened);
  // What the file is as its reading starts, for EndCheck.
  if (::stat(path.c_str(), &m_opened) != 0) return HResultFromErrno(errno);
  m_path = path;

  // Packets that it reads ahead to learn the parameters are buffered and come out of read_frame
  // later, so no audio is lost.
  error = avformat->find_stream_info(m_formatContext.get(), nullptr);
  if (error < 0) return FfmpegResult(error, "avformat_find_stream_info");

  const AVCodec* decoder = nullptr;
  // Because a decoder is asked for, streams that have none are passed over. A negative result is
  // an error code and not an index.
  m_stream = avformat->find_best_stream(m_formatContext.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (m_stream < 0) {
    const HRESULT hr = FfmpegResult(m_stream, "av_find_best_stream");
    // A demuxer that took the file on its name alone, and finds nothing in
    // it, met no media file: libavformat's own confidence says so.
    return m_formatContext->probe_score <= AVPROBE_SCORE_RETRY ? VFW_E_INVALID_FILE_FORMAT : hr;
  }
  for (unsigned i = 0; i < m_formatContext->nb_streams; ++i)
    if (static_cast<int>(i) != m_stream) m_formatContext->streams[i]->discard = AVDISCARD_ALL;
  const AVStream& stream = *m_formatContext->streams[m_stream];

  m_codec.reset(avcodec_alloc_context3(decoder));
  if (!m_codec) return FfmpegOutOfMemory("avcodec_alloc_context3");
  m_frame.reset(av_frame_alloc());
  if (!m_frame) return FfmpegOutOfMemory("av_frame_alloc");
  m_packet.reset(av_packet_alloc());
  if (!m_packet) return FfmpegOutOfMemory("av_packet_alloc");
  error = avcodec_parameters_to_context(m_codec.get(), stream.codecpar);
  if (error < 0) return FfmpegResult(error, "avcodec_parameters_to_context");
  // Packets carry their timestamps without the unit, so the decoder has to be told it before it is
  // opened.
  m_codec->pkt_timebase = stream.time_base;
  error = avcodec_open2(m_codec.get(), decoder, nullptr);
  if (error < 0) return FfmpegResult(error, "avcodec_open2");

  // The first decoded frame, not the container's header, says what the
  // stream really is (HE-AAC doubles its rate, for one).
  HRESULT hr = NextFrame();
  if (hr == S_FALSE) return FfmpegFailure(VFW_E_INVALID_FILE_FORMAT, "no audio frame decodes");
  if (FAILED(hr)) return hr;
  // The first Read must convert this frame instead of decoding another, or the start of the audio
  // would be missing.
  m_framePending = true;
  // At most 65535 / 2 = 32767 channels pass, so that the block size of 65534 bytes still fits the
  // WORD of nBlockAlign.
  if (m_frame->sample_rate <= 0 || m_frame->ch_layout.nb_channels <= 0 ||
      m_frame->ch_layout.nb_channels > 0xFFFF / kBytesPerSample)
    return FfmpegFailure(VFW_E_INVALID_FILE_FORMAT, "decoded frame has no usable format");
  UsableLayout(m_frame->ch_layout, m_outputLayout);
  m_duration = StreamDuration(*m_formatContext, stream);
  m_lengthStated = m_formatContext->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
  m_tags = ReadInfoTags(*m_formatContext, stream);

  m_format.wFormatTag = WAVE_FORMAT_PCM;
  m_format.nChannels = static_cast<WORD>(m_outputLayout.nb_channels);
  m_format.nSamplesPerSec = static_cast<DWORD>(m_frame->sample_rate);
  m_format.wBitsPerSample = 8 * kBytesPerSample;
  m_format.nBlockAlign = static_cast<WORD>(m_format.nChannels * kBytesPerSample);
  m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
  m_format.cbSize = 0;
  m_outputBlock = m_format.nBlockAlign;

  // A raw depth of 0 means that the decoder does not state it, and the wide sample format then
  // decides. 16-bit audio that a decoder delivers in 32-bit samples is not deep.
  const bool deep = IsDeepInteger(static_cast<AVSampleFormat>(m_frame->format)) &&
                    (m_codec->bits_per_raw_sample == 0 || m_codec->bits_per_raw_sample > 16);
  // FFmpeg's masks have 64 bits and the wave format's 32; a layout with a higher bit, or without a
  // native order, is stated as 0.
  const DWORD mask = m_outputLayout.order == AV_CHANNEL_ORDER_NATIVE && m_outputLayout.u.mask <= 0xFFFFFFFF
                         ? static_cast<DWORD>(m_outputLayout.u.mask)
                         : 0;
  // The deep case comes first, so a 24-bit surround source gets its depth and its mask in one
  // format. The second case keeps 16 bits and only adds the mask; 16-bit mono and stereo get
  // neither.
  if (deep && m_format.nChannels <= 0xFFFF / kDeepBytesPerSample)
    m_deepFormat = ExtensibleFormat(m_format, 8 * kDeepBytesPerSample, kDeepValidBits, mask);
  else if (m_format.nChannels > 2 && mask != 0)
    m_deepFormat = ExtensibleFormat(m_format, 8 * kBytesPerSample, 8 * kBytesPerSample, mask);
  return S_OK;
}

void CFfmpegAudioDecoder::UseDeepFormat(bool deep) {
  // Asking for a deep format that does not exist leaves the plain one in use. The choice has to
  // precede the first Read because the converter takes its sample format when it is set up, and
  // m_outputBlock must agree with it for the buffer sizes to be right.
  m_useDeep = deep && m_deepFormat.has_value();
  m_outputBlock = m_useDeep ? m_deepFormat->Header().nBlockAlign : m_format.nBlockAlign;
}

CAudioTags CFfmpegAudioDecoder::AudioTags() const {
  if (!m_formatContext) return {};
  return ReadAudioTags(*m_formatContext, *m_formatContext->streams[m_stream]);
}

HRESULT CFfmpegAudioDecoder::EndCheck() const {
  struct stat now {};
  // The path is looked up again, so a file that was removed, or replaced by another of the same
  // name, counts as changed.
  if (::stat(m_path.c_str(), &now) != 0 || !SameFile(now, m_opened)) {
    DebugTrace("ffmpeg", "%s changed while it was read", m_path.c_str());
    return HRESULT_FROM_WIN32(ERROR_FILE_INVALID);
  }
  // Lengths that libavformat only guesses from the bit rate (VBR MP3
  // without a Xing header) are not held against the file.
  if (m_lengthStated && m_duration > 0 && m_format.nSamplesPerSec > 0) {
    // Frames are counted after conversion and thus at the output rate, even if the source changed
    // its rate midway. UNITS is one second in 100 ns: 441000 frames at 44100 Hz give 100000000, or
    // 10 s. Multiplying first keeps the fractions of a second.
    const LONGLONG decoded = m_framesOut * UNITS / m_format.nSamplesPerSec;
    if (EndedEarly(m_duration, decoded)) {
      DebugTrace("ffmpeg", "%s ends after %lld of its %lld (100 ns)", m_path.c_str(), static_cast<long long>(decoded),
                 static_cast<long long>(m_duration));
      return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    }
  }
  return S_FALSE;
}

// Asks the decoder for a frame first and feeds it only when it wants input, since one packet may
// yield several frames or none. S_OK leaves the frame in m_frame; S_FALSE comes once the decoder
// has given up its last delayed frame.
HRESULT CFfmpegAudioDecoder::NextFrame() {
  for (;;) {
    int error = avcodec_receive_frame(m_codec.get(), m_frame.get());
    if (error == 0) return S_OK;
    if (error == AVERROR_EOF) return S_FALSE;
    if (error != AVERROR(EAGAIN)) return FfmpegResult(error, "avcodec_receive_frame");

    error = AvFormatLibrary::Get()->read_frame(m_formatContext.get(), m_packet.get());
    if (error == AVERROR_EOF) {
      // Drain the decoder's delayed frames.
      error = avcodec_send_packet(m_codec.get(), nullptr);
      // AVERROR_EOF says here that the decoder is already draining, which is no failure; the loop
      // goes on to fetch what it still holds.
      if (error < 0 && error != AVERROR_EOF) return FfmpegResult(error, "avcodec_send_packet");
      continue;
    }
    if (error == AVERROR_INVALIDDATA) {
      // A container damaged past this point ends here, with what came
      // before it kept.
      DebugTrace("ffmpeg", "av_read_frame: damaged container, the stream ends here");
      error = avcodec_send_packet(m_codec.get(), nullptr);
      if (error < 0 && error != AVERROR_EOF) return FfmpegResult(error, "avcodec_send_packet");
      continue;
    }
    // Other read errors, such as a failing disk, are reported at once, so that the caller does not
    // take the break for the end of the stream.
    if (error < 0) return FfmpegResult(error, "av_read_frame");
    // Discarding is a request that a demuxer need not honour, so packets of other streams can
    // still arrive.
    if (m_packet->stream_index == m_stream) {
      // The decoder has just asked for input, so it does not refuse this packet with EAGAIN.
      error = avcodec_send_packet(m_codec.get(), m_packet.get());
      // Running out of memory says nothing about the packet; dropping it as damaged would leave a
      // silent gap in the audio.
      if (error == AVERROR(ENOMEM)) {
        av_packet_unref(m_packet.get());
        return FfmpegResult(error, "avcodec_send_packet");
      }
      // Any other failure is a damaged packet: it is dropped (and logged)
      // and decoding goes on with the next one.
      if (error < 0) FfmpegResult(error, "avcodec_send_packet");
    }
    // The decoder keeps its own reference to what it needs, so the packet is released on each
    // pass, whether it was sent, dropped or of another stream.
    av_packet_unref(m_packet.get());
  }
}

HRESULT CFfmpegAudioDecoder::ConfigureConverter(const AVFrame& frame) {
  AVChannelLayout inLayout{};
  UsableLayout(frame.ch_layout, inLayout);
  // Rate, sample format and layout must all match; a change in one of them would make the
  // converter misread the samples.
  const bool same = m_converter && frame.sample_rate == m_converterRate && frame.format == m_converterSampleFormat &&
                    av_channel_layout_compare(&inLayout, &m_converterLayout) == 0;
  if (same) {
    av_channel_layout_uninit(&inLayout);
    return S_OK;
  }
  if (m_converter) {
    // The stream changed format: what the old converter still holds belongs
    // before the new frame.
    HRESULT hr = Drain();
    if (FAILED(hr)) {
      av_channel_layout_uninit(&inLayout);
      return hr;
    }
  }
  SwrContextPtr converter;
  // The deep format can also be the 16-bit one that only adds a channel mask, so its container
  // size decides and not m_useDeep alone.
  const AVSampleFormat output =
      m_useDeep && m_deepFormat->Header().wBitsPerSample == 32 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
  int error =
      swr_alloc_set_opts2(AVInOut(converter), &m_outputLayout, output, static_cast<int>(m_format.nSamplesPerSec),
                          &inLayout, static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  m_converter = std::move(converter);
  const char* call = "swr_alloc_set_opts2";
  if (error >= 0) {
    call = "swr_init";
    error = swr_init(m_converter.get());
  }
  m_converterRate = frame.sample_rate;
  m_converterSampleFormat = frame.format;
  av_channel_layout_uninit(&m_converterLayout);
  // This hands over what inLayout owns, so it must not be uninitialised after this line, not even
  // on the failure path below.
  m_converterLayout = inLayout;
  if (error < 0) {
    // Without a converter the stored values cannot pass for a match, so the next frame attempts
    // the set-up again.
    m_converter.reset();
    return FfmpegResult(error, call);
  }
  return S_OK;
}

HRESULT CFfmpegAudioDecoder::Convert(const AVFrame& frame) {
  HRESULT hr = ConfigureConverter(frame);
  if (FAILED(hr)) return hr;
  // An upper bound that includes samples held back from earlier frames; the buffer is sized for it
  // and cut to the true count afterwards.
  const int capacity = swr_get_out_samples(m_converter.get(), frame.nb_samples);
  if (capacity < 0) return FfmpegResult(capacity, "swr_get_out_samples");
  // Appends, because ConfigureConverter may just have put the old converter's remaining samples
  // into m_pcm, and they come first in time.
  const size_t start = m_pcm.size();
  m_pcm.resize(start + static_cast<size_t>(capacity) * m_outputBlock);
  uint8_t* out = m_pcm.data() + start;
  const int converted = swr_convert(m_converter.get(), &out, capacity, const_cast<const uint8_t**>(frame.extended_data),
                                    frame.nb_samples);
  if (converted < 0) {
    m_pcm.resize(start);
    return FfmpegResult(converted, "swr_convert");
  }
  // If there was room for 1056 frames and 1024 came out, at 4 bytes each, 4096 bytes stay of the
  // new part.
  m_pcm.resize(start + static_cast<size_t>(converted) * m_outputBlock);
  return S_OK;
}

// Appends what the resampler still holds to m_pcm; a null input tells it that no more samples
// follow, so it releases its tail. The converter must exist.
HRESULT CFfmpegAudioDecoder::Drain() {
  for (;;) {
    const int capacity = swr_get_out_samples(m_converter.get(), 0);
    if (capacity <= 0) return S_OK;
    const size_t start = m_pcm.size();
    m_pcm.resize(start + static_cast<size_t>(capacity) * m_outputBlock);
    uint8_t* out = m_pcm.data() + start;
    const int converted = swr_convert(m_converter.get(), &out, capacity, nullptr, 0);
    if (converted < 0) {
      m_pcm.resize(start);
      return FfmpegResult(converted, "swr_convert");
    }
    m_pcm.resize(start + static_cast<size_t>(converted) * m_outputBlock);
    // The estimate above may stay over zero when nothing is left, so an empty conversion has to
    // end the loop too.
    if (converted == 0) return S_OK;
  }
}

HRESULT CFfmpegAudioDecoder::Read(std::span<const BYTE>& pcm) {
  // Cleared before anything can fail, so that a caller does not see the previous block after an
  // error.
  pcm = {};
  m_pcm.clear();
  if (!m_codec) return E_UNEXPECTED;
  // A frame may give no output while the resampler fills up, so the loop goes on until there are
  // samples or the stream ends; S_OK then means a block that is not empty.
  while (m_pcm.empty() && !m_finished) {
    HRESULT hr = m_framePending ? S_OK : NextFrame();
    m_framePending = false;
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) {
      // Set before the drain, so that later calls skip the decoder and the converter and report
      // the end at once.
      m_finished = true;
      if (m_converter) {
        hr = Drain();
        if (FAILED(hr)) return hr;
      }
      break;
    }
    hr = Convert(*m_frame);
    // Comes before the result is tested, so the frame's buffers are released on failure as well.
    av_frame_unref(m_frame.get());
    if (FAILED(hr)) return hr;
  }
  // Samples from the final drain still go out with S_OK; the end is then reported by the next
  // call.
  if (m_pcm.empty()) return S_FALSE;
  // A block of 4096 bytes at 4 bytes per frame adds 1024; EndCheck turns the sum into a length.
  m_framesOut += static_cast<LONGLONG>(m_pcm.size() / m_outputBlock);
  pcm = m_pcm;
  return S_OK;
}
