// SPDX-License-Identifier: GPL-3.0-or-later
// The File Writer (CLSID_FileWriter): writes what its one input pin
// receives to the file named by IFileSinkFilter::SetFileName.
//
// Writers finish explicitly: the bytes go to a new file beside the target
// (CReplacementFile), made when the first bytes (or the end of stream)
// arrive, which takes the target's place only at end of stream, keeping an
// existing target's permissions (or, without AM_FILE_OVERWRITE, takes the
// name only where nothing has it by then: unlike the system's File Writer,
// whose default writes into an existing file, this one never mixes old
// bytes with new); so a run that fails, is stopped early or
// is killed leaves no half-written file and does not touch an existing one.
// A sample with a start time is written at that byte offset, one without
// right after the previous write (see dshow_interfaces.h).
//
// Receive and EndOfStream run on the upstream streaming thread. A failed
// create, write or rename reports EC_ERRORABORT with its HRESULT and refuses
// every later sample; end of stream reports EC_COMPLETE.
#pragma once

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBaseInputPin.h"
#include "platform/posix/CReplacementFile.h"

#include <mutex>
#include <string>

class CFileWriter;

class CFileWriterInputPin final : public CBaseInputPin {
 public:
  explicit CFileWriterInputPin(CFileWriter* filter);

  // Takes any type, like the system's File Writer.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT Receive(IMediaSample* pSample) override;
  HRESULT EndOfStream() override;

 private:
  CFileWriter* m_writer;
};

class CFileWriter final : public CBaseFilter, public IFileSinkFilter2 {
 public:
  CFileWriter();
  ~CFileWriter() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return CBaseFilter::AddRef(); }
  ULONG Release() override { return CBaseFilter::Release(); }

  // While stopped only (VFW_E_NOT_STOPPED otherwise).
  HRESULT SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
  HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
  // AM_FILE_OVERWRITE (the mode it starts in): a file that has the name at
  // end of stream is replaced. Without it, such a file stays as it was and
  // the run fails with HRESULT_FROM_WIN32(ERROR_FILE_EXISTS). While stopped
  // only; E_INVALIDARG for any other flag.
  HRESULT SetMode(DWORD dwFlags) override;
  HRESULT GetMode(DWORD* pdwFlags) override;

  HRESULT Stop() override;
  HRESULT Pause() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_input : nullptr; }

 private:
  friend class CFileWriterInputPin;

  HRESULT WriteLocked(const BYTE* data, LONG length, const REFERENCE_TIME* offset);
  HRESULT FinishLocked();
  void FailLocked(HRESULT hr);
  void DiscardLocked();
  HRESULT OpenLocked();

  std::mutex m_writeLock;  // the file and its state, against Stop
  std::string m_target;
  std::u16string m_targetName;
  CReplacementFile m_file;
  LONGLONG m_position = 0;
  DWORD m_mode = AM_FILE_OVERWRITE;
  HRESULT m_failure = S_OK;
  CFileWriterInputPin m_input;
};
