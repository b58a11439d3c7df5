// WavDest: wraps any audio stream in RIFF/WAVE for the File Writer.
//
// Input: any MEDIATYPE_Audio type with a WAVEFORMATEX format block (PCM or a
// compressor's output). Output: MEDIATYPE_Stream / MEDIASUBTYPE_WAVE, one
// byte stream of positioned writes: the header at offset 0 (a placeholder
// first), the samples after it in arrival order, and at end of stream the
// real header with the sizes, then end of stream.
//
// The file: "RIFF" <size> "WAVE", a "fmt " chunk holding the whole
// WAVEFORMATEX including cbSize and its extra bytes, a "fact" chunk with the
// count of sample frames for formats other than PCM, and "data". The count
// comes from the samples' stop times when the compressor sets them, else from
// the format's byte rate. Sizes past 4 GiB are written as 0xFFFFFFFF.
//
// Threads: as CTransformFilter (Receive and EndOfStream on the upstream
// streaming thread, under the receive lock).
#pragma once

#include "platform/dshow/CTransformFilter.h"

#include <vector>

class CWavDestFilter final : public CTransformFilter {
 public:
  CWavDestFilter();

  HRESULT CheckInputType(const CMediaType* mtIn) override;
  HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT Receive(IMediaSample* pSample) override;
  HRESULT EndOfStream() override;
  HRESULT StartStreaming() override;

  // The header for a format and the sizes so far.
  static std::vector<BYTE> BuildHeader(const WAVEFORMATEX& wfx, ULONGLONG dataBytes, ULONGLONG frames);

 private:
  HRESULT DeliverAt(ULONGLONG offset, const BYTE* data, LONG length);
  ULONGLONG FrameCount() const;

  std::vector<BYTE> m_format;  // the input's WAVEFORMATEX with its extra bytes
  ULONGLONG m_headerBytes = 0;
  ULONGLONG m_dataBytes = 0;
  REFERENCE_TIME m_lastStop = 0;
  bool m_haveTimes = false;
  bool m_headerWritten = false;
};
