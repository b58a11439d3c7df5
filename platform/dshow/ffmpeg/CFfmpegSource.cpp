// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegSource.h"

#include "platform/com/com_memory.h"
#include "platform/win32/win32_text.h"

#include <cstring>

// Serves one media file as a DirectShow source filter. Load opens the decoder, keeps a copy of its
// tags and hands the decoder to a new stream, the output pin; the other methods answer from these.
// A set m_stream is what marks the filter as loaded, and m_stateLock guards it together with the
// name and tags.
CFfmpegSource::CFfmpegSource() : CBaseFilter(CLSID_FfmpegSource) {}

HRESULT CFfmpegSource::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IFileSourceFilter) {
    *ppv = static_cast<IFileSourceFilter*>(this);
    AddRef();
    return S_OK;
  }
  if (ppv && riid == IID_IAudioTagSource) {
    *ppv = static_cast<IAudioTagSource*>(this);
    AddRef();
    return S_OK;
  }
  // Each interface is a separate base with its own vtable pointer, so the cast must name it. The
  // reference added belongs to the caller.
  if (ppv && riid == IID_IRiffInfoSource) {
    *ppv = static_cast<IRiffInfoSource*>(this);
    AddRef();
    return S_OK;
  }
  return CBaseFilter::QueryInterface(riid, ppv);
}

HRESULT CFfmpegSource::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) {
  if (!pszFileName) return E_POINTER;
  std::lock_guard guard(m_stateLock);
  if (m_stream) return E_UNEXPECTED;
  std::u16string name(pszFileName);
  std::string path = Utf16ToUtf8(name);
  // The decoder stays local until it has opened, so a failed Load changes nothing and may be tried
  // again.
  auto decoder = std::make_unique<CFfmpegAudioDecoder>();
  HRESULT hr = decoder->Open(path);
  if (FAILED(hr)) return hr;
  m_fileName = std::move(name);
  // Copied before the decoder is moved into the stream on the next line.
  m_tags = decoder->Tags();
  m_stream = std::make_unique<CFfmpegSourceStream>(this, std::move(path), std::move(decoder));
  return S_OK;
}

HRESULT CFfmpegSource::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
  if (!ppszFileName) return E_POINTER;
  *ppszFileName = nullptr;
  std::lock_guard guard(m_stateLock);
  if (!m_stream) return E_FAIL;
  // Includes the terminating null: a name of 5 characters takes 12 bytes.
  const size_t bytes = (m_fileName.size() + 1) * sizeof(char16_t);
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, m_fileName.c_str(), bytes);
  // The media type is optional. The name is handed out only after its copy succeeds, so on failure
  // the caller gets null and has nothing to free.
  if (pmt) {
    CMediaType type;
    m_stream->GetMediaType(0, &type);
    HRESULT hr = CopyMediaType(pmt, &type);
    if (FAILED(hr)) {
      CoTaskMemFree(copy);
      return hr;
    }
  }
  *ppszFileName = copy;
  return S_OK;
}

HRESULT CFfmpegSource::GetInfoText(DWORD id, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  std::lock_guard guard(m_stateLock);
  const auto tag = m_tags.find(id);
  // A missing tag is no error: S_FALSE with a null string, which is also the answer before Load,
  // when the map is empty.
  if (tag == m_tags.end()) return S_FALSE;
  *text = SysAllocString(Utf8ToUtf16(tag->second).c_str());
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFfmpegSource::GetAudioTags(CAudioTags* tags) {
  if (!tags) return E_POINTER;
  std::lock_guard guard(m_stateLock);
  *tags = m_stream ? m_stream->Decoder().AudioTags() : CAudioTags();
  // Without a stream the caller's tags have been reset to empty, not left as they were.
  return m_stream ? S_OK : S_FALSE;
}
