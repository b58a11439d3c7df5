// SPDX-License-Identifier: GPL-3.0-or-later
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
// the format's byte rate. Tags given through IRiffInfoSink follow the data
// as a "LIST" chunk of type "INFO", one entry each, UTF-8 and 0-terminated;
// without tags there is no such chunk. Sizes past 4 GiB are written as
// 0xFFFFFFFF.
//
// Threads: as CTransformFilter (Receive and EndOfStream on the upstream
// streaming thread, under the receive lock); SetInfoText on the
// application's thread while stopped.
#pragma once

#include "platform/dshow/CTransformFilter.h"
#include "platform/dshow/riff_info.h"

#include <string>
#include <utility>
#include <vector>

class CWavDestFilter final : public CTransformFilter, public IRiffInfoSink {
 public:
  // Entries of the LIST/INFO chunk in the order they are written: id and
  // UTF-8 text.
  using InfoEntries = std::vector<std::pair<DWORD, std::string>>;

  CWavDestFilter();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CTransformFilter::AddRef(); }
  ULONG Release() override { return CTransformFilter::Release(); }
  HRESULT SetInfoText(DWORD id, LPCOLESTR text) override;

  HRESULT CheckInputType(const CMediaType* mtIn) override;
  HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT Receive(IMediaSample* pSample) override;
  HRESULT EndOfStream() override;
  HRESULT StartStreaming() override;

  // The header for a format and the sizes so far; `trailingBytes` are the
  // chunks that follow the data (and its pad byte), counted in the RIFF size.
  static std::vector<BYTE> BuildHeader(const WAVEFORMATEX& wfx, ULONGLONG dataBytes, ULONGLONG frames,
                                       ULONGLONG trailingBytes = 0);
  // The LIST/INFO chunk of `entries`; nothing for none.
  static std::vector<BYTE> BuildInfoChunk(const InfoEntries& entries);

 private:
  HRESULT DeliverAt(ULONGLONG offset, const BYTE* data, LONG length);
  ULONGLONG FrameCount() const;

  std::vector<BYTE> m_format;     // the input's WAVEFORMATEX with its extra bytes
  InfoEntries m_info;             // as set; taken for a run by StartStreaming
  std::vector<BYTE> m_infoChunk;  // the running stream's
  ULONGLONG m_headerBytes = 0;
  ULONGLONG m_dataBytes = 0;
  REFERENCE_TIME m_lastStop = 0;
  bool m_haveTimes = false;
  bool m_headerWritten = false;
};
