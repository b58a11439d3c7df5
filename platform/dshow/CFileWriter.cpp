// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CFileWriter.h"

#include "platform/com/com_memory.h"
#include "platform/dshow/ErrnoResult.h"
#include "platform/posix/WriteAll.h"
#include "platform/win32/win32_text.h"

// Turns received samples into writes on one pending file and settles what becomes of it at end of
// stream, failure or stop. The pin's Receive and EndOfStream hold m_writeLock while they drive the
// filter's Locked methods, which share m_file, m_position and m_failure. Code that needs both
// locks takes m_stateLock before m_writeLock. A file name has to be set before the first Pause,
// which resets the shared state for a new run.
CFileWriterInputPin::CFileWriterInputPin(CFileWriter* filter) : CBaseInputPin(filter, u"in"), m_writer(filter) {}

HRESULT CFileWriterInputPin::CheckMediaType(const CMediaType*) { return S_OK; }

HRESULT CFileWriterInputPin::Receive(IMediaSample* pSample) {
  HRESULT hr = CBaseInputPin::Receive(pSample);
  if (hr != S_OK) return hr;
  BYTE* data = nullptr;
  pSample->GetPointer(&data);
  LONG length = pSample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  // Only on a MEDIATYPE_Stream connection is the start time a byte offset: start 4096 then means
  // byte 4096. For other types it is a time, so the sample is appended.
  bool positioned = pSample->GetTime(&start, &stop) == S_OK && CurrentMediaType().majortype == MEDIATYPE_Stream;
  std::lock_guard guard(m_writer->m_writeLock);
  // FailLocked has discarded the file; without this check the next sample would reach OpenLocked
  // and begin another one.
  if (FAILED(m_writer->m_failure)) return m_writer->m_failure;
  hr = m_writer->WriteLocked(data, length, positioned ? &start : nullptr);
  if (FAILED(hr)) m_writer->FailLocked(hr);
  return hr;
}

HRESULT CFileWriterInputPin::EndOfStream() {
  HRESULT hr = CBaseInputPin::EndOfStream();
  if (FAILED(hr)) return hr;
  {
    std::lock_guard guard(m_writer->m_writeLock);
    if (FAILED(m_writer->m_failure)) return m_writer->m_failure;
    hr = m_writer->FinishLocked();
    if (FAILED(hr)) {
      m_writer->FailLocked(hr);
      return hr;
    }
  }
  // Sent only after FinishLocked has committed, so whoever waits for the event finds the file
  // under its name.
  m_filter->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

CFileWriter::CFileWriter() : CBaseFilter(CLSID_FileWriter), m_input(this) {}

CFileWriter::~CFileWriter() {
  std::lock_guard guard(m_writeLock);
  DiscardLocked();
}

HRESULT CFileWriter::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && (riid == IID_IFileSinkFilter || riid == IID_IFileSinkFilter2)) {
    *ppv = static_cast<IFileSinkFilter2*>(this);
    AddRef();
    return S_OK;
  }
  return CBaseFilter::QueryInterface(riid, ppv);
}

HRESULT CFileWriter::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) {
  if (!pszFileName) return E_POINTER;
  std::lock_guard state(m_stateLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  std::u16string name(pszFileName);
  if (name.empty()) return E_INVALIDARG;
  std::lock_guard guard(m_writeLock);
  m_targetName = std::move(name);
  m_target = Utf16ToUtf8(m_targetName);
  return S_OK;
}

HRESULT CFileWriter::SetMode(DWORD dwFlags) {
  if ((dwFlags & ~AM_FILE_OVERWRITE) != 0) return E_INVALIDARG;
  std::lock_guard state(m_stateLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  std::lock_guard guard(m_writeLock);
  m_mode = dwFlags;
  return S_OK;
}

HRESULT CFileWriter::GetMode(DWORD* pdwFlags) {
  if (!pdwFlags) return E_POINTER;
  std::lock_guard guard(m_writeLock);
  *pdwFlags = m_mode;
  return S_OK;
}

HRESULT CFileWriter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
  if (!ppszFileName) return E_POINTER;
  std::lock_guard guard(m_writeLock);
  *ppszFileName = nullptr;
  if (pmt) {
    CMediaType empty;
    *pmt = empty;
  }
  if (m_targetName.empty()) return S_FALSE;
  *ppszFileName = CoTaskMemStrDup(m_targetName.c_str());
  return *ppszFileName ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFileWriter::Pause() {
  std::lock_guard state(m_stateLock);
  // Only a start from stopped begins a new file; pausing a running filter keeps the file, position
  // and failure.
  if (IsStopped()) {
    std::lock_guard guard(m_writeLock);
    if (m_target.empty()) return E_UNEXPECTED;
    DiscardLocked();
    m_failure = S_OK;
    m_position = 0;
  }
  return CBaseFilter::Pause();
}

HRESULT CFileWriter::Stop() {
  std::lock_guard state(m_stateLock);
  HRESULT hr = CBaseFilter::Stop();
  std::lock_guard guard(m_writeLock);
  // Also reached after a completed run, so Discard must leave a committed file alone.
  DiscardLocked();
  return hr;
}

HRESULT CFileWriter::OpenLocked() {
  if (m_file.IsOpen()) return S_OK;
  int error = m_file.Open(m_target);
  return error == 0 ? S_OK : HResultFromErrno(error);
}

HRESULT CFileWriter::WriteLocked(const BYTE* data, LONG length, const REFERENCE_TIME* offset) {
  HRESULT hr = OpenLocked();
  if (FAILED(hr)) return hr;
  LONGLONG at = offset ? *offset : m_position;
  if (at < 0 || length < 0) return E_INVALIDARG;
  if (int error = WriteAll(m_file.Descriptor(), data, static_cast<std::size_t>(length), static_cast<off_t>(at))) {
    hr = HResultFromErrno(error);
    return hr == E_FAIL ? HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) : hr;
  }
  // A positioned write moves the append point too: 50 bytes at offset 100 make the next sample
  // without an offset start at 150.
  m_position = at + length;
  return S_OK;
}

HRESULT CFileWriter::FinishLocked() {
  // Opens here as well, so a stream that ended without a sample still produces an (empty) file.
  HRESULT hr = OpenLocked();
  if (FAILED(hr)) return hr;
  const int error = (m_mode & AM_FILE_OVERWRITE) != 0 ? m_file.Commit() : m_file.CommitNew();
  return error == 0 ? S_OK : HResultFromErrno(error);
}

void CFileWriter::FailLocked(HRESULT hr) {
  m_failure = hr;
  DiscardLocked();
  NotifyEvent(EC_ERRORABORT, hr, 0);
}

void CFileWriter::DiscardLocked() { m_file.Discard(); }
