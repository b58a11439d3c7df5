// SPDX-License-Identifier: GPL-3.0-or-later
// Media type helpers, with the semantics of the published base-class
// functions, and CMediaType, an AM_MEDIA_TYPE that owns its format block.
//
// Ownership: an AM_MEDIA_TYPE owns pbFormat (task memory, cbFormat bytes)
// and a reference on pUnk. FreeMediaType frees those; DeleteMediaType also
// frees the structure, which must then be task memory itself (as every
// AM_MEDIA_TYPE* handed out by a method is). Pure functions, any thread.
#pragma once

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/dshow_uuids.h"

// Frees the format block (when cbFormat is not 0) and releases pUnk; the
// structure is left with no format.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// FreeMediaType, then CoTaskMemFree of the structure. Null does nothing.
void DeleteMediaType(AM_MEDIA_TYPE* pmt);
// Deep copy into an uninitialised *pmtTarget: E_OUTOFMEMORY leaves it with
// no format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// A task-memory deep copy (for DeleteMediaType), or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* pSrc);
// Fills an audio type from a wave format: major type audio, subtype from the
// format tag (PCM, or the SubFormat of WAVE_FORMAT_EXTENSIBLE), fixed-size
// samples of nBlockAlign bytes, and, with bSetFormat, a format block of
// sizeof(WAVEFORMATEX) + cbSize bytes copied from pwfx.
HRESULT CreateAudioMediaType(const WAVEFORMATEX* pwfx, AM_MEDIA_TYPE* pmt, BOOL bSetFormat);

// The wave format of an audio type, or null when its format block is not a
// WAVEFORMATEX (or is shorter than one, or than its own cbSize says).
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& mt);
// True when the wave format is integer PCM: WAVE_FORMAT_PCM, or
// WAVE_FORMAT_EXTENSIBLE with the PCM subformat.
bool IsPcmWaveFormat(const WAVEFORMATEX& wfx, ULONG formatBytes);

// Value semantics over AM_MEDIA_TYPE: copies are deep, the destructor frees.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID& major);
  CMediaType(const AM_MEDIA_TYPE& other);
  CMediaType(const CMediaType& other);
  CMediaType(CMediaType&& other) noexcept;
  ~CMediaType();
  CMediaType& operator=(const AM_MEDIA_TYPE& other);
  CMediaType& operator=(const CMediaType& other);
  CMediaType& operator=(CMediaType&& other) noexcept;

  // Same major type, subtype, format type and format bytes.
  bool operator==(const AM_MEDIA_TYPE& other) const;
  // The same between two of this class, declared for them so that C++20
  // does not weigh the reversed comparison as a second candidate.
  bool operator==(const CMediaType& other) const { return *this == static_cast<const AM_MEDIA_TYPE&>(other); }
  // True when this type, taken as a pattern, admits `other`: a null major
  // type, subtype or format type matches anything.
  bool MatchesPartial(const AM_MEDIA_TYPE& other) const;
  bool IsPartiallySpecified() const;

  // Replaces the format block with a copy of `cb` bytes.
  HRESULT SetFormat(const BYTE* pFormat, ULONG cb);
  void ResetFormatBuffer();

  const WAVEFORMATEX* WaveFormat() const { return WaveFormatOf(*this); }

 private:
  void InitEmpty();
};
