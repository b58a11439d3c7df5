// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegCompressorOutputPin.h"

#include "platform/dshow/ffmpeg/CFfmpegCompressor.h"

#include <cstring>

// Adds IAMStreamConfig to the compressor's output pin, so that an application can list the formats
// and pick one. The pin keeps no format of its own: SetFormat and GetFormat go to the filter, and
// the capabilities are read from its Formats(). Media types are handed out as copies from
// CreateMediaType, which the caller frees with DeleteMediaType.
CFfmpegCompressorOutputPin::CFfmpegCompressorOutputPin(CFfmpegCompressor* filter)
    : CTransformOutputPin(filter, u"Out"), m_compressor(filter) {}

HRESULT CFfmpegCompressorOutputPin::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IAMStreamConfig) {
    *ppv = static_cast<IAMStreamConfig*>(this);
    // COM hands out each interface pointer with a reference that the caller releases.
    AddRef();
    return S_OK;
  }
  return CTransformOutputPin::QueryInterface(riid, ppv);
}

HRESULT CFfmpegCompressorOutputPin::SetFormat(AM_MEDIA_TYPE* pmt) {
  if (!pmt) return E_POINTER;
  return m_compressor->ChooseFormat(*pmt);
}

HRESULT CFfmpegCompressorOutputPin::GetFormat(AM_MEDIA_TYPE** ppmt) {
  if (!ppmt) return E_POINTER;
  *ppmt = nullptr;
  CMediaType type;
  HRESULT hr = m_compressor->CurrentFormat(type);
  if (FAILED(hr)) return hr;
  *ppmt = CreateMediaType(&type);
  return *ppmt ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFfmpegCompressorOutputPin::GetNumberOfCapabilities(int* piCount, int* piSize) {
  if (!piCount || !piSize) return E_POINTER;
  *piCount = static_cast<int>(m_compressor->Formats().size());
  *piSize = sizeof(AUDIO_STREAM_CONFIG_CAPS);
  return S_OK;
}

HRESULT CFfmpegCompressorOutputPin::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
  if (!ppmt || !pSCC) return E_POINTER;
  *ppmt = nullptr;
  if (iIndex < 0) return E_INVALIDARG;
  const std::vector<CWaveFormatBlock>& formats = m_compressor->Formats();
  // An index past the end is not a failure: S_FALSE tells a caller that counts upwards to stop.
  if (static_cast<size_t>(iIndex) >= formats.size()) return S_FALSE;
  const CWaveFormatBlock& format = formats[static_cast<size_t>(iIndex)];
  CMediaType type;
  HRESULT hr = CFfmpegCompressor::MediaTypeOf(format, type);
  if (FAILED(hr)) return hr;
  // Held locally and handed over last, so *ppmt stays null on every failure after it was cleared.
  AM_MEDIA_TYPE* copy = CreateMediaType(&type);
  if (!copy) return E_OUTOFMEMORY;

  // Each capability is one format: every range is a single value.
  const WAVEFORMATEX header = format.Header();
  // Zeroed, so the fields not set below read as 0.
  AUDIO_STREAM_CONFIG_CAPS caps{};
  caps.guid = MEDIATYPE_Audio;
  caps.MinimumChannels = caps.MaximumChannels = header.nChannels;
  caps.ChannelsGranularity = 1;
  caps.MinimumBitsPerSample = caps.MaximumBitsPerSample = header.wBitsPerSample;
  caps.BitsPerSampleGranularity = 1;
  caps.MinimumSampleFrequency = caps.MaximumSampleFrequency = header.nSamplesPerSec;
  caps.SampleFrequencyGranularity = 1;
  // The caller's buffer is plain bytes with no promised alignment, hence the copy. It must hold
  // the size that GetNumberOfCapabilities reports.
  std::memcpy(pSCC, &caps, sizeof caps);
  *ppmt = copy;
  return S_OK;
}
