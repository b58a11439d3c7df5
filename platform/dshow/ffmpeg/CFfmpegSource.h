// SPDX-License-Identifier: GPL-3.0-or-later
// The FFmpeg source: a filter that opens any file libavformat can read
// (IFileSourceFilter::Load) and offers the file's best audio stream, decoded
// to 16-bit PCM at its own rate and channel count, on one output pin. Video
// and other streams are not offered. The Filter Graph Manager uses it for
// every file that is not RIFF/WAVE PCM. The file's tags (title, artist...)
// are read at Load and answered through IRiffInfoSource.
//
// Threads: Load, GetCurFile and GetInfoText on the application's thread
// while stopped; the pin's streaming thread decodes and pushes samples
// (CSourceStream).
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/ffmpeg/CFfmpegSourceStream.h"
#include "platform/dshow/ffmpeg/FfmpegInfoTags.h"
#include "platform/dshow/ffmpeg/audio_file_interfaces.h"
#include "platform/dshow/riff_info.h"

#include <memory>
#include <string>

class CFfmpegSource final : public CBaseFilter,
                            public IFileSourceFilter,
                            public IRiffInfoSource,
                            public IAudioTagSource {
 public:
  CFfmpegSource();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CBaseFilter::AddRef(); }
  ULONG Release() override { return CBaseFilter::Release(); }

  // Opens the file and makes the output pin. A second Load is refused with
  // E_UNEXPECTED: one source filter reads one file. Failures: see
  // CFfmpegAudioDecoder::Open. `pmt` is ignored, as the published source's.
  HRESULT Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
  HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

  // S_FALSE for every id before a successful Load.
  HRESULT GetInfoText(DWORD id, BSTR* text) override;
  // Every tag and the cover, read from the file when asked; S_FALSE before
  // a successful Load.
  HRESULT GetAudioTags(CAudioTags* tags) override;

  int GetPinCount() override { return m_stream ? 1 : 0; }
  CBasePin* GetPin(int n) override { return n == 0 ? m_stream.get() : nullptr; }

 private:
  ~CFfmpegSource() override = default;

  std::u16string m_fileName;
  CInfoTags m_tags;
  std::unique_ptr<CFfmpegSourceStream> m_stream;
};
