// SPDX-License-Identifier: GPL-3.0-or-later
// An audio compressor of the audio compressor category: a transform filter
// that takes any PCM and emits one format of its kind (MP3, ADPCM, GSM,
// G.711 or PCM), chosen through its output pin's IAMStreamConfig.
//
// Each output sample carries what one input sample completed, stamped with
// its place in the stream in 100-ns units rounded to the nearest unit, so
// that round(stop * rate / UNITS) is the exact count of sample frames
// encoded so far; the last sample's stop is the stream's length for a fact
// chunk, without the encoder's padding.
//
// Threads: as CTransformFilter. The encoder is opened when the filter leaves
// the stopped state and closed when it returns to it.
#pragma once

#include "platform/dshow/CTransformFilter.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioEncoder.h"
#include "platform/dshow/ffmpeg/FfmpegCompressorKind.h"

#include <memory>
#include <optional>
#include <vector>

class CFfmpegCompressor final : public CTransformFilter {
 public:
  explicit CFfmpegCompressor(const FfmpegCompressorKind& kind);

  HRESULT CheckInputType(const CMediaType* mtIn) override;
  HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
  // The chosen format alone once one is chosen, else every format of the
  // kind in capability order.
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT Receive(IMediaSample* pSample) override;
  HRESULT EndOfStream() override;
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;

  // --- for the output pin's IAMStreamConfig, on the application's thread ---
  const std::vector<CWaveFormatBlock>& Formats() const { return m_formats; }
  // Chooses the format that `type` describes (one of Formats()), and
  // reconnects the output pin when it is connected. VFW_E_INVALIDMEDIATYPE
  // for a type that is not one of them, VFW_E_NOT_STOPPED while running.
  HRESULT ChooseFormat(const AM_MEDIA_TYPE& type);
  // The connection's format, else the chosen one, else the first.
  HRESULT CurrentFormat(CMediaType& type);

  static HRESULT MediaTypeOf(const CWaveFormatBlock& format, CMediaType& type);

 protected:
  std::unique_ptr<CTransformOutputPin> CreateOutputPin() override;

 private:
  ~CFfmpegCompressor() override = default;

  // The position of `type` among Formats(), or -1.
  int FindFormat(const AM_MEDIA_TYPE& type) const;
  // Gathers the packets of one input sample into one output sample.
  CFfmpegAudioEncoder::PacketSink Collector();
  HRESULT DeliverPending();

  const std::vector<CWaveFormatBlock>& m_formats;
  std::optional<size_t> m_chosen;  // changed only while stopped
  // Streaming state, under the receive lock.
  std::unique_ptr<CFfmpegAudioEncoder> m_encoder;
  std::vector<BYTE> m_pending;
  LONGLONG m_pendingSamples = 0;
  LONGLONG m_delivered = 0;  // sample frames in delivered samples
  DWORD m_rate = 0;
};
