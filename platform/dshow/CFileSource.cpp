// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CFileSource.h"

#include "platform/com/com_memory.h"
#include "platform/dshow/ErrnoResult.h"
#include "platform/win32/win32_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

// Serves a regular file as a byte stream that a connected filter pulls through IAsyncReader. Load
// comes first: it opens the file, picks the subtype from the first bytes and creates the output
// pin, which does not exist before. The pin reads the descriptor, length and subtype straight from
// the filter, and Load refuses a second file once one is open.
CAsyncReaderPin::CAsyncReaderPin(CFileSource* filter) : CBasePin(filter, u"Output", PINDIR_OUTPUT), m_source(filter) {}

HRESULT CAsyncReaderPin::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IAsyncReader) {
    *ppv = static_cast<IAsyncReader*>(this);
    AddRef();
    return S_OK;
  }
  return CBasePin::QueryInterface(riid, ppv);
}

HRESULT CAsyncReaderPin::CheckMediaType(const CMediaType* pmt) {
  // Only the major type counts, so a peer may connect with another subtype than the one offered.
  return pmt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

HRESULT CAsyncReaderPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (iPosition != 0) return VFW_S_NO_MORE_ITEMS;
  *pMediaType = CMediaType(MEDIATYPE_Stream);
  pMediaType->subtype = m_source->m_subtype;
  pMediaType->formattype = FORMAT_None;
  return S_OK;
}

HRESULT CAsyncReaderPin::SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) {
  if (!pBuffer) return E_POINTER;
  if (llPosition < 0 || lLength < 0) return E_INVALIDARG;
  LONG done = 0;
  while (done < lLength) {
    // pread takes its offset as an argument and leaves the descriptor's own position alone, so
    // reads from several threads do not disturb each other. It may return fewer bytes than asked,
    // hence the loop.
    ssize_t got = ::pread(m_source->m_fd.Get(), pBuffer + done, static_cast<std::size_t>(lLength - done),
                          static_cast<off_t>(llPosition + done));
    if (got < 0) {
      // A signal interrupted the call before it read anything; the same range is asked for again.
      if (errno == EINTR) continue;
      return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    }
    if (got == 0) break;
    done += static_cast<LONG>(got);
  }
  if (done == lLength) return S_OK;
  // Past the end of the file the buffer is filled with zeros: 100 bytes asked with 40 left gives
  // 40 from the file, 60 zeros and S_FALSE.
  std::memset(pBuffer + done, 0, static_cast<std::size_t>(lLength - done));
  return S_FALSE;
}

HRESULT CAsyncReaderPin::Length(LONGLONG* pTotal, LONGLONG* pAvailable) {
  if (!pTotal || !pAvailable) return E_POINTER;
  *pTotal = *pAvailable = m_source->m_length;
  return S_OK;
}

CFileSource::CFileSource() : CBaseFilter(CLSID_AsyncReader) {}

HRESULT CFileSource::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IFileSourceFilter) {
    *ppv = static_cast<IFileSourceFilter*>(this);
    AddRef();
    return S_OK;
  }
  return CBaseFilter::QueryInterface(riid, ppv);
}

HRESULT CFileSource::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) {
  if (!pszFileName) return E_POINTER;
  std::lock_guard guard(m_stateLock);
  // m_fd is set only after every check below has passed, so a refused file leaves the filter free
  // for another Load.
  if (m_fd) return E_UNEXPECTED;
  std::string path = Utf16ToUtf8(pszFileName);
  // Without O_NONBLOCK opening a fifo waits for a writer that may never come,
  // before the check below can refuse it; regular files read as ever.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return HResultFromErrno(errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return HResultFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

  // The subtype tells a parser what it will find: "RIFF" size "WAVE".
  BYTE head[12] = {};
  // The four size bytes between the two tags are not checked. A file shorter than 12 bytes fails
  // the length test and still loads, with the subtype left as it was.
  if (::pread(fd.Get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
      std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
    m_subtype = MEDIASUBTYPE_WAVE;
  m_fd = std::move(fd);
  // Measured once: Length keeps giving this value if the file grows later.
  m_length = info.st_size;
  m_fileName = pszFileName;
  m_pin = std::make_unique<CAsyncReaderPin>(this);
  return S_OK;
}

HRESULT CFileSource::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
  if (!ppszFileName) return E_POINTER;
  std::lock_guard guard(m_stateLock);
  *ppszFileName = nullptr;
  if (!m_fd) return E_FAIL;
  *ppszFileName = CoTaskMemStrDup(m_fileName.c_str());
  if (!*ppszFileName) return E_OUTOFMEMORY;
  if (pmt) {
    CMediaType mt(MEDIATYPE_Stream);
    mt.subtype = m_subtype;
    CopyMediaType(pmt, &mt);
  }
  return S_OK;
}

// Null before Load and for any n but 0. The loops in CBaseFilter use the result unchecked, so the
// pin count must not run ahead of the pin.
CBasePin* CFileSource::GetPin(int n) { return n == 0 ? m_pin.get() : nullptr; }
