#include "wavdest/CWavDestFilter.h"

#include "wavdest/wavdest_uuids.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

void PutFourCc(std::vector<BYTE>& out, const char (&code)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(code[i]));
}

void PutLe32(std::vector<BYTE>& out, ULONGLONG value) {
  DWORD v = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

bool IsPcm(const WAVEFORMATEX& wfx, std::size_t bytes) { return IsPcmWaveFormat(wfx, static_cast<ULONG>(bytes)); }

}  // namespace

CWavDestFilter::CWavDestFilter() : CTransformFilter(CLSID_WavDest) {}

HRESULT CWavDestFilter::CheckInputType(const CMediaType* mtIn) {
  if (mtIn->majortype != MEDIATYPE_Audio) return S_FALSE;
  return mtIn->WaveFormat() ? S_OK : S_FALSE;
}

HRESULT CWavDestFilter::CheckTransform(const CMediaType*, const CMediaType* mtOut) {
  return mtOut->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

HRESULT CWavDestFilter::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (iPosition != 0) return VFW_S_NO_MORE_ITEMS;
  CMediaType mt(MEDIATYPE_Stream);
  mt.subtype = MEDIASUBTYPE_WAVE;
  mt.formattype = FORMAT_None;
  *pMediaType = std::move(mt);
  return S_OK;
}

std::vector<BYTE> CWavDestFilter::BuildHeader(const WAVEFORMATEX& wfx, ULONGLONG dataBytes, ULONGLONG frames) {
  std::size_t formatBytes = sizeof(WAVEFORMATEX) + wfx.cbSize;
  bool pcm = IsPcm(wfx, formatBytes);
  std::size_t formatPad = formatBytes & 1;
  std::vector<BYTE> chunks;
  PutFourCc(chunks, "fmt ");
  PutLe32(chunks, formatBytes);
  const BYTE* format = reinterpret_cast<const BYTE*>(&wfx);
  chunks.insert(chunks.end(), format, format + formatBytes);
  if (formatPad) chunks.push_back(0);
  if (!pcm) {
    PutFourCc(chunks, "fact");
    PutLe32(chunks, 4);
    PutLe32(chunks, frames);
  }
  PutFourCc(chunks, "data");
  PutLe32(chunks, dataBytes);

  std::vector<BYTE> header;
  PutFourCc(header, "RIFF");
  // "WAVE", the chunks, the data and its pad byte.
  PutLe32(header, 4 + chunks.size() + dataBytes + (dataBytes & 1));
  PutFourCc(header, "WAVE");
  header.insert(header.end(), chunks.begin(), chunks.end());
  return header;
}

HRESULT CWavDestFilter::StartStreaming() {
  const WAVEFORMATEX* wfx = Input()->CurrentMediaType().WaveFormat();
  if (!wfx) return VFW_E_NOT_CONNECTED;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(wfx);
  m_format.assign(bytes, bytes + sizeof(WAVEFORMATEX) + wfx->cbSize);
  m_headerBytes = BuildHeader(*wfx, 0, 0).size();
  m_dataBytes = 0;
  m_lastStop = 0;
  m_haveTimes = false;
  m_headerWritten = false;
  return S_OK;
}

HRESULT CWavDestFilter::DeliverAt(ULONGLONG offset, const BYTE* data, LONG length) {
  ComPtr<IMediaSample> out;
  HRESULT hr = Output()->GetDeliveryBuffer(length, out);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  out->GetPointer(&buffer);
  std::memcpy(buffer, data, static_cast<std::size_t>(length));
  out->SetActualDataLength(length);
  REFERENCE_TIME start = static_cast<REFERENCE_TIME>(offset);
  REFERENCE_TIME stop = start + length;
  out->SetTime(&start, &stop);
  return Deliver(out.Get());
}

HRESULT CWavDestFilter::Receive(IMediaSample* pSample) {
  const WAVEFORMATEX& wfx = *reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  if (!m_headerWritten) {
    std::vector<BYTE> placeholder = BuildHeader(wfx, 0, 0);
    HRESULT hr = DeliverAt(0, placeholder.data(), static_cast<LONG>(placeholder.size()));
    if (hr != S_OK) return hr;
    m_headerWritten = true;
  }
  BYTE* data = nullptr;
  HRESULT hr = pSample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  LONG length = pSample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  if (pSample->GetTime(&start, &stop) == S_OK) {
    m_haveTimes = true;
    m_lastStop = std::max(m_lastStop, stop);
  }
  if (length <= 0) return S_OK;
  hr = DeliverAt(m_headerBytes + m_dataBytes, data, length);
  if (hr != S_OK) return hr;
  m_dataBytes += static_cast<ULONGLONG>(length);
  return S_OK;
}

ULONGLONG CWavDestFilter::FrameCount() const {
  const WAVEFORMATEX& wfx = *reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  if (m_haveTimes && m_lastStop > 0)
    return static_cast<ULONGLONG>((static_cast<long double>(m_lastStop) * wfx.nSamplesPerSec) / UNITS + 0.5L);
  if (wfx.nAvgBytesPerSec == 0) return 0;
  return static_cast<ULONGLONG>(static_cast<long double>(m_dataBytes) * wfx.nSamplesPerSec / wfx.nAvgBytesPerSec);
}

HRESULT CWavDestFilter::EndOfStream() {
  const WAVEFORMATEX& wfx = *reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  HRESULT hr = S_OK;
  if (m_dataBytes & 1) {
    const BYTE pad = 0;
    hr = DeliverAt(m_headerBytes + m_dataBytes, &pad, 1);
    if (hr != S_OK) return hr;
  }
  std::vector<BYTE> header = BuildHeader(wfx, m_dataBytes, FrameCount());
  hr = DeliverAt(0, header.data(), static_cast<LONG>(header.size()));
  if (hr != S_OK) return hr;
  m_headerWritten = true;
  return CTransformFilter::EndOfStream();
}
