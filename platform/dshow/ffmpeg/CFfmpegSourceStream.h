// SPDX-License-Identifier: GPL-3.0-or-later
// The output pin of the FFmpeg source: offers the decoder's 16-bit PCM type
// and, after it, its deep one when it has one (CFfmpegAudioDecoder), and on
// its streaming thread pushes the decoded audio in samples stamped with
// their time in 100-ns units. The stream ends with EC_ERRORABORT instead of
// end of stream when the decoder finds the source cut short or changed.
//
// A run after a finished one reads the file again from its start.
#pragma once

#include "platform/dshow/CSourceStream.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioDecoder.h"

#include <memory>
#include <optional>
#include <string>

class CFfmpegSourceStream final : public CSourceStream {
 public:
  // `decoder` is open on `path`.
  CFfmpegSourceStream(CBaseFilter* filter, std::string path, std::unique_ptr<CFfmpegAudioDecoder> decoder);

  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;

  // The decoder, for what the filter answers while stopped.
  const CFfmpegAudioDecoder& Decoder() const { return *m_decoder; }

 protected:
  HRESULT OnThreadStart() override;
  HRESULT DeliverNext() override;
  REFERENCE_TIME StreamDuration() const override { return m_duration; }

 private:
  std::string m_path;
  std::unique_ptr<CFfmpegAudioDecoder> m_decoder;
  CMediaType m_type;
  std::optional<CMediaType> m_deepType;
  bool m_deep = false;  // the connection carries the deep type
  // Taken from the first decoder: a later run's decoder belongs to the
  // streaming thread.
  const REFERENCE_TIME m_duration;
  bool m_used = false;      // the decoder has been read from
  LONGLONG m_position = 0;  // sample frames delivered
};
