// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/media_type.h"

#include "platform/com/com_memory.h"

#include <cstring>

// Copies, frees, builds and compares media types, each of which owns a task-memory format block
// and a reference on pUnk. CopyMediaType and FreeMediaType are the pair underneath:
// CreateMediaType and CMediaType's copies go through the first, while DeleteMediaType, the
// destructor and the assignments release through the second. A cbFormat of 0 means that there is
// no block to free, so code that changes the block sets size and pointer together. Moves hand over
// the raw fields and zero the source, which leaves one owner.
void FreeMediaType(AM_MEDIA_TYPE& mt) {
  if (mt.cbFormat != 0) CoTaskMemFree(mt.pbFormat);
  mt.cbFormat = 0;
  mt.pbFormat = nullptr;
  if (mt.pUnk) {
    mt.pUnk->Release();
    mt.pUnk = nullptr;
  }
}

void DeleteMediaType(AM_MEDIA_TYPE* pmt) {
  if (!pmt) return;
  FreeMediaType(*pmt);
  CoTaskMemFree(pmt);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
  if (!pmtTarget || !pmtSource) return E_POINTER;
  *pmtTarget = *pmtSource;
  if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
    pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
    if (!pmtTarget->pbFormat) {
      // The structure assignment also copied the source's pUnk, on which no reference has been
      // taken yet; clearing it keeps a later FreeMediaType from releasing one that is not ours.
      pmtTarget->cbFormat = 0;
      pmtTarget->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
  } else {
    pmtTarget->cbFormat = 0;
    pmtTarget->pbFormat = nullptr;
  }
  if (pmtTarget->pUnk) pmtTarget->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
  auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!pmt) return nullptr;
  // A null source fails here too, with E_POINTER: the new structure is freed alone and the caller
  // gets null.
  if (FAILED(CopyMediaType(pmt, pSrc))) {
    CoTaskMemFree(pmt);
    return nullptr;
  }
  return pmt;
}

bool IsPcmWaveFormat(const WAVEFORMATEX& wfx, ULONG formatBytes) {
  if (wfx.wFormatTag == WAVE_FORMAT_PCM) return true;
  // The tag alone does not prove that a SubFormat is there: the block must hold 40 bytes and
  // cbSize must declare at least 40 - 18 = 22 extra ones.
  if (wfx.wFormatTag != WAVE_FORMAT_EXTENSIBLE || formatBytes < sizeof(WAVEFORMATEXTENSIBLE) ||
      wfx.cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX))
    return false;
  WAVEFORMATEXTENSIBLE extensible;
  std::memcpy(&extensible, &wfx, sizeof extensible);
  return extensible.SubFormat == KSDATAFORMAT_SUBTYPE_PCM;
}

HRESULT CreateAudioMediaType(const WAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat) {
  if (!pwfx || !pmt) return E_POINTER;
  std::memset(pmt, 0, sizeof *pmt);
  pmt->majortype = MEDIATYPE_Audio;
  ULONG formatBytes = sizeof(WAVEFORMATEX) + pwfx->cbSize;
  // An extensible tag with too small a cbSize, say 0 for 18 bytes in all, takes its subtype from
  // the tag instead, so nothing past the declared size is read.
  if (pwfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && formatBytes >= sizeof(WAVEFORMATEXTENSIBLE)) {
    WAVEFORMATEXTENSIBLE extensible;
    std::memcpy(&extensible, pwfx, sizeof extensible);
    pmt->subtype = extensible.SubFormat;
  } else {
    pmt->subtype = MediaSubtypeFromFormatTag(pwfx->wFormatTag);
  }
  pmt->bFixedSizeSamples = TRUE;
  pmt->lSampleSize = pwfx->nBlockAlign;
  pmt->formattype = FORMAT_WaveFormatEx;
  if (bSetFormat) {
    pmt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(formatBytes));
    if (!pmt->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(pmt->pbFormat, pwfx, formatBytes);
    pmt->cbFormat = formatBytes;
  }
  return S_OK;
}

const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& mt) {
  if (mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat || mt.cbFormat < sizeof(WAVEFORMATEX)) return nullptr;
  const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
  // cbSize can be read only after the check above for a whole header; a cbSize of 22 then needs a
  // cbFormat of 40 or more.
  if (sizeof(WAVEFORMATEX) + wfx->cbSize > mt.cbFormat) return nullptr;
  return wfx;
}

CMediaType::CMediaType() { InitEmpty(); }

CMediaType::CMediaType(const GUID& major) {
  InitEmpty();
  majortype = major;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) {
  InitEmpty();
  *this = other;
}

CMediaType::CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}

CMediaType::CMediaType(CMediaType&& other) noexcept : AM_MEDIA_TYPE(other) { other.InitEmpty(); }

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
  // The old block is freed before the copy, so self-assignment would otherwise read freed memory.
  if (&other == this) return *this;
  FreeMediaType(*this);
  if (FAILED(CopyMediaType(this, &other))) {
    // Keep the GUIDs but no half-copied format.
    pUnk = nullptr;
  }
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other) { return *this = static_cast<const AM_MEDIA_TYPE&>(other); }

CMediaType& CMediaType::operator=(CMediaType&& other) noexcept {
  if (&other == this) return *this;
  FreeMediaType(*this);
  static_cast<AM_MEDIA_TYPE&>(*this) = other;
  other.InitEmpty();
  return *this;
}

bool CMediaType::operator==(const AM_MEDIA_TYPE& other) const {
  return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
         cbFormat == other.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

bool CMediaType::MatchesPartial(const AM_MEDIA_TYPE& other) const {
  if (majortype != GUID_NULL && majortype != other.majortype) return false;
  if (subtype != GUID_NULL && subtype != other.subtype) return false;
  if (formattype != GUID_NULL) {
    if (formattype != other.formattype) return false;
    // A pattern without a format block admits any block of its format type; one with a block needs
    // the same bytes.
    if (cbFormat != 0 && (cbFormat != other.cbFormat || std::memcmp(pbFormat, other.pbFormat, cbFormat) != 0))
      return false;
  }
  return true;
}

bool CMediaType::IsPartiallySpecified() const {
  return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

HRESULT CMediaType::SetFormat(const BYTE* pFormat, ULONG cb) {
  // Copied before the old block goes: `pFormat` may point into it.
  BYTE* copy = nullptr;
  if (cb != 0) {
    copy = static_cast<BYTE*>(CoTaskMemAlloc(cb));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, pFormat, cb);
  }
  ResetFormatBuffer();
  pbFormat = copy;
  cbFormat = cb;
  return S_OK;
}

void CMediaType::ResetFormatBuffer() {
  if (cbFormat != 0) CoTaskMemFree(pbFormat);
  cbFormat = 0;
  pbFormat = nullptr;
}

// Frees nothing, so it suits only new objects or ones whose block and reference have passed to
// another.
void CMediaType::InitEmpty() { std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE)); }
