// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the best audio stream of any file that libavformat can open and
// decodes it to interleaved 16-bit PCM at the stream's own rate and channel
// count, or, when asked, to its deep format: 24 bits in 32 (for sources of
// more than 16 integer bits) with the channel layout stated. Other streams
// (video, subtitles) are discarded by the demuxer.
//
// At the end of the stream the decoder tells a source that was cut short or
// changed while it was read (EndCheck), so that what it gave is not taken
// for the whole.
//
// One thread at a time; Read blocks on file I/O and decoding. The PCM block
// that Read hands out belongs to the decoder and stays valid until the next
// Read or until the decoder is destroyed.
#pragma once

#include "platform/dshow/ffmpeg/AvFormatLibrary.h"
#include "platform/dshow/ffmpeg/CAudioTags.h"
#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"
#include "platform/dshow/ffmpeg/FfmpegHandles.h"
#include "platform/dshow/ffmpeg/FfmpegInfoTags.h"
#include "platform/win32/win32_types.h"

#include <sys/stat.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

class CFfmpegAudioDecoder {
 public:
  CFfmpegAudioDecoder() = default;
  ~CFfmpegAudioDecoder();
  CFfmpegAudioDecoder(const CFfmpegAudioDecoder&) = delete;
  CFfmpegAudioDecoder& operator=(const CFfmpegAudioDecoder&) = delete;

  // Opens `path` and decodes the first frame of its best audio stream, so a
  // file whose audio cannot be decoded fails here rather than while running.
  // Fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing file,
  // VFW_E_UNSUPPORTED_STREAM when there is no decodable audio stream,
  // VFW_E_INVALID_FILE_FORMAT for what is not media or has no audio frame
  // that decodes, E_FAIL when libavformat cannot be loaded.
  HRESULT Open(const std::string& path);

  // The PCM format of what Read gives: tag 1, 16 bits, the stream's rate and
  // channels. Valid after a successful Open.
  const WAVEFORMATEX& Format() const { return m_format; }
  // The audio stream's length in 100 ns units as the container states it
  // (the stream's own, else the file's), or -1 when it states none. Valid
  // after a successful Open.
  LONGLONG Duration() const { return m_duration; }
  // The file's tags (FfmpegInfoTags.h). Valid after a successful Open.
  const CInfoTags& Tags() const { return m_tags; }
  // Every tag and the cover (FfmpegAudioTags.h), read from the open file
  // when asked, so that a conversion that keeps none does not copy them.
  CAudioTags AudioTags() const;

  // The deep format (WAVE_FORMAT_EXTENSIBLE) for a source of more than 16
  // integer bits or more than two channels in a known layout; none for the
  // others, whose Format() says all. Valid after a successful Open.
  const std::optional<CWaveFormatBlock>& DeepFormat() const { return m_deepFormat; }
  // Makes Read give DeepFormat() (true) or Format(); before the first Read.
  void UseDeepFormat(bool deep);

  // After Read gave the end: S_FALSE when the stream is whole;
  // HRESULT_FROM_WIN32(ERROR_FILE_INVALID) when the file's size, times or
  // identity differ from what they were at Open (it changed while it was
  // read); HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) when the audio ended well
  // before the length the container states (kEndedEarly...).
  HRESULT EndCheck() const;

  // The next block of whole PCM frames: S_OK with a block that is not empty,
  // S_FALSE with an empty block at the end of the stream, or a failure for a
  // read error. Packets that do not decode are skipped, as players do.
  HRESULT Read(std::span<const BYTE>& pcm);

 private:
  HRESULT NextFrame();
  HRESULT Convert(const AVFrame& frame);
  HRESULT ConfigureConverter(const AVFrame& frame);
  HRESULT Drain();

  AVFormatContextPtr m_formatContext;
  AVCodecContextPtr m_codec;
  AVFramePtr m_frame;
  AVPacketPtr m_packet;
  SwrContextPtr m_converter;
  int m_stream = -1;
  bool m_finished = false;
  bool m_framePending = false;
  // What the converter was set up for; a stream that changes rate or
  // layout midway is resampled to the format it started with.
  int m_converterRate = 0;
  int m_converterSampleFormat = -1;
  AVChannelLayout m_converterLayout{};
  AVChannelLayout m_outputLayout{};
  WAVEFORMATEX m_format{};
  LONGLONG m_duration = -1;
  CInfoTags m_tags;
  std::vector<BYTE> m_pcm;
  std::optional<CWaveFormatBlock> m_deepFormat;
  bool m_useDeep = false;
  size_t m_outputBlock = 0;  // bytes per frame of what Read gives
  std::string m_path;
  struct stat m_opened {};
  bool m_lengthStated = false;  // the duration is the container's, not a guess from the bit rate
  LONGLONG m_framesOut = 0;
};
