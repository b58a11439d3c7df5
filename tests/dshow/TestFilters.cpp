// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestFilters.h"

#include <cstring>

// A scripted source and a PCM pass-through give graph tests filters with predictable behaviour.
// The source's pin offers the listed types, then asks the script for one sample after another and
// delivers them downstream. The pass-through takes a sample in Receive, copies it into a buffer
// from its output pin and delivers that. The source's pin reaches back into the filter for types,
// script and counter, so it is declared after them and destroyed before them.
CScriptedSource::CScriptedSource(std::vector<CMediaType> types, Script script)
    : CBaseFilter(CLSID_ScriptedSource), m_types(std::move(types)), m_script(std::move(script)), m_pin(this) {}

CBasePin* CScriptedSource::GetPin(int n) { return n == 0 ? &m_pin : nullptr; }

HRESULT CScriptedSource::Pin::CheckMediaType(const CMediaType* pmt) {
  for (const CMediaType& type : m_source->m_types)
    if (type == *pmt) return S_OK;
  return S_FALSE;
}

HRESULT CScriptedSource::Pin::GetMediaType(int iPosition, CMediaType* pMediaType) {
  // This is a success code, so callers must compare with S_OK rather than test for failure.
  if (iPosition < 0 || iPosition >= static_cast<int>(m_source->m_types.size())) return VFW_S_NO_MORE_ITEMS;
  *pMediaType = m_source->m_types[static_cast<std::size_t>(iPosition)];
  return S_OK;
}

HRESULT CScriptedSource::Pin::OnThreadStart() {
  // Each start replays the script from index 0, while m_delivered keeps adding up over all runs.
  m_index = 0;
  return S_OK;
}

HRESULT CScriptedSource::Pin::DeliverNext() {
  ComPtr<IMediaSample> sample;
  // The index advances whatever the script returns, so no index is asked for twice in one run.
  HRESULT hr = m_source->m_script(m_index++, *this, sample);
  // S_FALSE and failures go back unchanged, and nothing is delivered for them.
  if (hr != S_OK) return hr;
  hr = DeliverSample(sample.Get());
  if (hr == S_OK) ++m_source->m_delivered;
  return hr;
}

HRESULT CPcmPassThrough::CheckInputType(const CMediaType* mtIn) {
  const WAVEFORMATEX* wfx = mtIn->WaveFormat();
  // The pointer is tested before it is dereferenced, since a type may carry no wave format.
  return mtIn->majortype == MEDIATYPE_Audio && wfx && IsPcmWaveFormat(*wfx, mtIn->cbFormat) ? S_OK : S_FALSE;
}

HRESULT CPcmPassThrough::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
  return *mtIn == *mtOut ? S_OK : S_FALSE;
}

HRESULT CPcmPassThrough::GetMediaType(int iPosition, CMediaType* pMediaType) {
  // The only output type is the input's own, so there is none to offer until the input is
  // connected.
  if (iPosition != 0 || !Input()->IsConnected()) return VFW_S_NO_MORE_ITEMS;
  *pMediaType = Input()->CurrentMediaType();
  return S_OK;
}

HRESULT CPcmPassThrough::Receive(IMediaSample* pSample) {
  ComPtr<IMediaSample> out;
  LONG length = pSample->GetActualDataLength();
  HRESULT hr = Output()->GetDeliveryBuffer(length, out);
  if (FAILED(hr)) return hr;
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  pSample->GetPointer(&from);
  out->GetPointer(&to);
  std::memcpy(to, from, static_cast<std::size_t>(length));
  // The buffer can be larger than the data, so the receiver needs the real length.
  out->SetActualDataLength(length);
  return Deliver(out.Get());
}

CMediaType PcmType(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = channels;
  wfx.nSamplesPerSec = rate;
  wfx.wBitsPerSample = bits;
  // Two channels of 16 bits give 2 * 16 / 8 = 4 bytes a frame, and at 44100 Hz 176400 bytes a
  // second.
  wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  wfx.nAvgBytesPerSec = wfx.nBlockAlign * rate;
  CMediaType mt;
  CreateAudioMediaType(&wfx, &mt, TRUE);
  return mt;
}

CMediaType StreamType() {
  CMediaType mt(MEDIATYPE_Stream);
  mt.subtype = MEDIASUBTYPE_NULL;
  mt.formattype = FORMAT_None;
  return mt;
}
