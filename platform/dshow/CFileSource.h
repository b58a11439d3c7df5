// SPDX-License-Identifier: GPL-3.0-or-later
// The file source (CLSID_AsyncReader): opens a file with
// IFileSourceFilter::Load and offers its bytes on one output pin of type
// MEDIATYPE_Stream (subtype MEDIASUBTYPE_WAVE for RIFF/WAVE files), which a
// parser pulls through IAsyncReader. It has no streaming thread of its own.
//
// SyncRead and Length may be called from any thread at once (pread).
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBaseOutputPin.h"
#include "platform/posix/UniqueFd.h"

#include <memory>
#include <string>

class CFileSource;

class CAsyncReaderPin final : public CBasePin, public IAsyncReader {
 public:
  explicit CAsyncReaderPin(CFileSource* filter);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CBasePin::AddRef(); }
  ULONG Release() override { return CBasePin::Release(); }

  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

  HRESULT SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) override;
  HRESULT Length(LONGLONG* pTotal, LONGLONG* pAvailable) override;

 private:
  CFileSource* m_source;
};

class CFileSource final : public CBaseFilter, public IFileSourceFilter {
 public:
  CFileSource();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CBaseFilter::AddRef(); }
  ULONG Release() override { return CBaseFilter::Release(); }

  // Opens the file for reading; a second Load gives E_UNEXPECTED.
  HRESULT Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
  HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

  // No pin until a file is loaded.
  int GetPinCount() override { return m_fd ? 1 : 0; }
  CBasePin* GetPin(int n) override;

 private:
  friend class CAsyncReaderPin;

  UniqueFd m_fd;
  LONGLONG m_length = 0;
  std::u16string m_fileName;
  GUID m_subtype = MEDIASUBTYPE_NULL;
  std::unique_ptr<CAsyncReaderPin> m_pin;
};
