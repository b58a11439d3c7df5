// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CWaveParser.h"

#include <algorithm>

namespace {

// About a quarter second of CD audio per sample: large enough that the
// per-sample cost vanishes, small enough that Stop is prompt.
constexpr LONGLONG kBlockBytes = 64 * 1024;

}  // namespace

CWaveParserInputPin::CWaveParserInputPin(CWaveParser* filter)
    : CBasePin(filter, u"input pin", PINDIR_INPUT), m_parser(filter) {}

HRESULT CWaveParserInputPin::CheckMediaType(const CMediaType* pmt) {
  if (pmt->majortype != MEDIATYPE_Stream) return S_FALSE;
  // A null subtype leaves open what the bytes are; CompleteConnect then settles it by reading the
  // header.
  return pmt->subtype == MEDIASUBTYPE_WAVE || pmt->subtype == MEDIASUBTYPE_NULL ? S_OK : S_FALSE;
}

HRESULT CWaveParserInputPin::CompleteConnect(IPin* pReceivePin) {
  ComPtr<IAsyncReader> reader;
  if (FAILED(pReceivePin->QueryInterface(IID_IAsyncReader, reader.ReleaseAndGetVoidAddress())))
    return VFW_E_NO_TRANSPORT;
  CWaveLayout layout;
  HRESULT hr = CWaveLayout::Read(reader.Get(), layout);
  if (FAILED(hr)) return hr;
  // The parser changes only after the whole read has succeeded, so a refused file leaves no
  // half-set state.
  m_parser->m_reader = std::move(reader);
  m_parser->m_layout = std::move(layout);
  m_parser->m_haveLayout = true;
  return S_OK;
}

HRESULT CWaveParserInputPin::BreakConnect() {
  m_parser->m_reader = nullptr;
  // The old layout stays in m_layout; this flag is what keeps GetMediaType and StreamDuration from
  // using it.
  m_parser->m_haveLayout = false;
  return S_OK;
}

CWaveParserOutputPin::CWaveParserOutputPin(CWaveParser* filter) : CSourceStream(filter, u"output"), m_parser(filter) {}

HRESULT CWaveParserOutputPin::CheckMediaType(const CMediaType* pmt) {
  CMediaType offered;
  if (GetMediaType(0, &offered) != S_OK) return S_FALSE;
  return offered == *pmt ? S_OK : S_FALSE;
}

HRESULT CWaveParserOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (iPosition != 0 || !m_parser->m_haveLayout) return VFW_S_NO_MORE_ITEMS;
  CMediaType mt;
  HRESULT hr = CreateAudioMediaType(&m_parser->m_layout.Format(), &mt, TRUE);
  if (FAILED(hr)) return hr;
  *pMediaType = std::move(mt);
  return S_OK;
}

HRESULT CWaveParserOutputPin::OnThreadStart() {
  m_position = 0;
  return m_parser->m_reader ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT CWaveParserOutputPin::DeliverNext() {
  const CWaveLayout& layout = m_parser->m_layout;
  LONGLONG left = layout.dataSize - m_position;
  // A file cut well short of the data its header states is no whole
  // recording: its stream ends as the FFmpeg source ends such a file's.
  if (left <= 0) return layout.EndsEarly() ? HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) : S_FALSE;
  const WAVEFORMATEX& wfx = layout.Format();
  LONGLONG block = std::max<LONGLONG>(wfx.nBlockAlign, kBlockBytes - kBlockBytes % wfx.nBlockAlign);
  LONG length = static_cast<LONG>(std::min(left, block));

  ComPtr<IMediaSample> sample;
  HRESULT hr = GetDeliveryBuffer(length, sample);
  if (FAILED(hr)) return hr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  hr = m_parser->m_reader->SyncRead(layout.dataOffset + m_position, length, data);
  if (FAILED(hr)) return hr;
  // The file shrank under us: deliver no zeros that were never recorded,
  // and say that the source changed while it was read.
  if (hr == S_FALSE) return HRESULT_FROM_WIN32(ERROR_FILE_INVALID);
  sample->SetActualDataLength(length);
  if (wfx.nAvgBytesPerSec != 0) {
    REFERENCE_TIME start = m_position * UNITS / wfx.nAvgBytesPerSec;
    REFERENCE_TIME stop = (m_position + length) * UNITS / wfx.nAvgBytesPerSec;
    sample->SetTime(&start, &stop);
  }
  if (m_position == 0) sample->SetDiscontinuity(TRUE);
  m_position += length;
  hr = DeliverSample(sample.Get());
  return FAILED(hr) ? hr : S_OK;
}

REFERENCE_TIME CWaveParserOutputPin::StreamDuration() const {
  if (!m_parser->m_haveLayout) return -1;
  // The same clock as the samples' times, so that the last one ends at the
  // duration even when the header's byte rate is not the frames' own.
  const DWORD bytesPerSecond = m_parser->m_layout.Format().nAvgBytesPerSec;
  return bytesPerSecond != 0 ? m_parser->m_layout.dataSize * UNITS / bytesPerSecond : -1;
}

CWaveParser::CWaveParser() : CBaseFilter(CLSID_WAVEParser), m_input(this), m_output(this) {}

CBasePin* CWaveParser::GetPin(int n) {
  if (n == 0) return &m_input;
  if (n == 1) return &m_output;
  return nullptr;
}
