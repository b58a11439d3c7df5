#include "platform/dshow/CFileWriter.h"

#include "platform/com/com_memory.h"
#include "platform/dshow/ErrnoResult.h"
#include "platform/win32/win32_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace {

// ".<name>" in the target's folder: hidden while it is being written.
std::string TempPrefixFor(const std::string& target) {
  std::size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name;
}

}  // namespace

CFileWriterInputPin::CFileWriterInputPin(CFileWriter* filter) : CBaseInputPin(filter, u"in"), m_writer(filter) {}

HRESULT CFileWriterInputPin::CheckMediaType(const CMediaType*) { return S_OK; }

HRESULT CFileWriterInputPin::Receive(IMediaSample* pSample) {
  HRESULT hr = CBaseInputPin::Receive(pSample);
  if (hr != S_OK) return hr;
  BYTE* data = nullptr;
  pSample->GetPointer(&data);
  LONG length = pSample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  bool positioned = pSample->GetTime(&start, &stop) == S_OK && CurrentMediaType().majortype == MEDIATYPE_Stream;
  std::lock_guard guard(m_writer->m_writeLock);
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
  m_filter->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

CFileWriter::CFileWriter() : CBaseFilter(CLSID_FileWriter), m_input(this) {}

CFileWriter::~CFileWriter() {
  std::lock_guard guard(m_writeLock);
  DiscardLocked();
}

HRESULT CFileWriter::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IFileSinkFilter) {
    *ppv = static_cast<IFileSinkFilter*>(this);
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
  DiscardLocked();
  return hr;
}

HRESULT CFileWriter::OpenLocked() {
  if (m_fd) return S_OK;
  // Created like fopen creates files (0666 less the umask), under a name of
  // its own beside the target so that the rename at the end stays within
  // one file system.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    std::string path = TempPrefixFor(m_target) + suffix;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return HResultFromErrno(errno);
    m_fd = UniqueFd(fd);
    m_tempPath = std::move(path);
    return S_OK;
  }
  return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
}

HRESULT CFileWriter::WriteLocked(const BYTE* data, LONG length, const REFERENCE_TIME* offset) {
  HRESULT hr = OpenLocked();
  if (FAILED(hr)) return hr;
  LONGLONG at = offset ? *offset : m_position;
  if (at < 0) return E_INVALIDARG;
  LONG done = 0;
  while (done < length) {
    ssize_t wrote = ::pwrite(m_fd.Get(), data + done, static_cast<std::size_t>(length - done), at + done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return HResultFromErrno(errno) == E_FAIL ? HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) : HResultFromErrno(errno);
    }
    done += static_cast<LONG>(wrote);
  }
  m_position = at + length;
  return S_OK;
}

HRESULT CFileWriter::FinishLocked() {
  HRESULT hr = OpenLocked();
  if (FAILED(hr)) return hr;
  if (m_fd.Reset() != 0) return HResultFromErrno(errno);
  if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) return HResultFromErrno(errno);
  m_tempPath.clear();
  return S_OK;
}

void CFileWriter::FailLocked(HRESULT hr) {
  m_failure = hr;
  DiscardLocked();
  NotifyEvent(EC_ERRORABORT, hr, 0);
}

void CFileWriter::DiscardLocked() {
  m_fd.Reset();
  if (!m_tempPath.empty()) {
    ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
  }
}
