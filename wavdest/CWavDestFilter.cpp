// SPDX-License-Identifier: GPL-3.0-or-later
#include "wavdest/CWavDestFilter.h"

#include "platform/win32/LittleEndian.h"
#include "platform/win32/win32_text.h"
#include "wavdest/wavdest_uuids.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The reference to an array of five accepts a four-character literal and its terminating 0, which
// the loop leaves out.
void PutFourCc(std::vector<BYTE>& out, const char (&code)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(code[i]));
}

// A chunk's 32-bit size; one that does not fit reads as the largest.
void PutSize(std::vector<BYTE>& out, ULONGLONG value) {
  AppendLe32(out, value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value));
}

bool IsPcm(const WAVEFORMATEX& wfx, std::size_t bytes) { return IsPcmWaveFormat(wfx, static_cast<ULONG>(bytes)); }

}  // namespace

CWavDestFilter::CWavDestFilter() : CTransformFilter(CLSID_WavDest) {}

HRESULT CWavDestFilter::QueryInterface(REFIID riid, void** ppv) {
  // The cast selects the IRiffInfoSink base, whose address within the object differs from that of
  // the CTransformFilter base. The caller owns the reference taken here.
  if (ppv && riid == IID_IRiffInfoSink) {
    *ppv = static_cast<IRiffInfoSink*>(this);
    AddRef();
    return S_OK;
  }
  return CTransformFilter::QueryInterface(riid, ppv);
}

// Empty text removes the entry. A known id keeps its place in the list and gets the new text, so
// the order is that of first setting. A change reaches the file only through the copy
// StartStreaming makes.
HRESULT CWavDestFilter::SetInfoText(DWORD id, LPCOLESTR text) {
  if (!text) return E_POINTER;
  std::string utf8 = Utf16ToUtf8(text);
  std::lock_guard guard(m_stateLock);
  auto entry = std::find_if(m_info.begin(), m_info.end(), [id](const auto& e) { return e.first == id; });
  if (utf8.empty()) {
    if (entry != m_info.end()) m_info.erase(entry);
  } else if (entry != m_info.end()) {
    entry->second = std::move(utf8);
  } else {
    m_info.emplace_back(id, std::move(utf8));
  }
  return S_OK;
}

HRESULT CWavDestFilter::CheckInputType(const CMediaType* mtIn) {
  if (mtIn->majortype != MEDIATYPE_Audio) return S_FALSE;
  return mtIn->WaveFormat() ? S_OK : S_FALSE;
}

HRESULT CWavDestFilter::CheckTransform(const CMediaType*, const CMediaType* mtOut) {
  return mtOut->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

HRESULT CWavDestFilter::GetMediaType(int iPosition, CMediaType* pMediaType) {
  // This is a success code, so a caller has to compare with S_OK to see that the list has ended.
  if (iPosition != 0) return VFW_S_NO_MORE_ITEMS;
  CMediaType mt(MEDIATYPE_Stream);
  mt.subtype = MEDIASUBTYPE_WAVE;
  mt.formattype = FORMAT_None;
  *pMediaType = std::move(mt);
  return S_OK;
}

// The header's length depends on the format alone, never on the sizes passed in, so the final
// header covers the placeholder exactly. With an 18-byte PCM format, the header takes 46 bytes;
// 1000 data bytes give a RIFF size of 4 + 34 + 1000 = 1038, the whole file less the first 8 bytes.
std::vector<BYTE> CWavDestFilter::BuildHeader(const WAVEFORMATEX& wfx, ULONGLONG dataBytes, ULONGLONG frames,
                                              ULONGLONG trailingBytes) {
  std::size_t formatBytes = sizeof(WAVEFORMATEX) + wfx.cbSize;
  bool pcm = IsPcm(wfx, formatBytes);
  // RIFF chunks start at even offsets. The pad byte is written but not counted in the chunk's own
  // size.
  std::size_t formatPad = formatBytes & 1;
  std::vector<BYTE> chunks;
  PutFourCc(chunks, "fmt ");
  PutSize(chunks, formatBytes);
  const BYTE* format = reinterpret_cast<const BYTE*>(&wfx);
  chunks.insert(chunks.end(), format, format + formatBytes);
  if (formatPad) chunks.push_back(0);
  if (!pcm) {
    PutFourCc(chunks, "fact");
    AppendLe32(chunks, 4);
    PutSize(chunks, frames);
  }
  PutFourCc(chunks, "data");
  PutSize(chunks, dataBytes);

  std::vector<BYTE> header;
  PutFourCc(header, "RIFF");
  // "WAVE", the chunks, the data and its pad byte, and what follows them.
  PutSize(header, 4 + chunks.size() + dataBytes + (dataBytes & 1) + trailingBytes);
  PutFourCc(header, "WAVE");
  header.insert(header.end(), chunks.begin(), chunks.end());
  return header;
}

std::vector<BYTE> CWavDestFilter::BuildInfoChunk(const InfoEntries& entries) {
  if (entries.empty()) return {};
  std::vector<BYTE> body;
  PutFourCc(body, "INFO");
  for (const auto& [id, text] : entries) {
    // The text "ab" has size 3 and gets one pad byte, making a 12-byte entry. The LIST size counts
    // that pad, which keeps the body even and the chunk free of a pad of its own.
    const std::size_t size = text.size() + 1;  // with its 0
    AppendLe32(body, id);
    PutSize(body, size);
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
    if (size & 1) body.push_back(0);
  }
  std::vector<BYTE> chunk;
  PutFourCc(chunk, "LIST");
  PutSize(chunk, body.size());
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

HRESULT CWavDestFilter::StartStreaming() {
  const WAVEFORMATEX* wfx = Input()->CurrentMediaType().WaveFormat();
  if (!wfx) return VFW_E_NOT_CONNECTED;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(wfx);
  m_format.assign(bytes, bytes + sizeof(WAVEFORMATEX) + wfx->cbSize);
  // Zero sizes serve here, as only the length is wanted; Receive and EndOfStream place the data by
  // it.
  m_headerBytes = BuildHeader(*wfx, 0, 0).size();
  {
    std::lock_guard guard(m_stateLock);
    m_infoChunk = BuildInfoChunk(m_info);
  }
  m_dataBytes = 0;
  m_lastStop = 0;
  m_haveTimes = false;
  m_headerWritten = false;
  return S_OK;
}

// The sample times carry byte positions, not time: start is the offset in the file and stop the
// end of the write.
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
    // S_FALSE from downstream also ends the call and goes back to the sender, with the header
    // still marked unwritten.
    if (hr != S_OK) return hr;
    m_headerWritten = true;
  }
  BYTE* data = nullptr;
  HRESULT hr = pSample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  LONG length = pSample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  // Only S_OK means both times are set; a sample with just a start time answers with another
  // success code. Empty samples count too, since this comes before the length check.
  if (pSample->GetTime(&start, &stop) == S_OK) {
    m_haveTimes = true;
    m_lastStop = std::max(m_lastStop, stop);
  }
  if (length <= 0) return S_OK;
  hr = DeliverAt(m_headerBytes + m_dataBytes, data, length);
  if (hr != S_OK) return hr;
  // Counted only after delivery succeeded, so the next offset follows the bytes accepted.
  m_dataBytes += static_cast<ULONGLONG>(length);
  return S_OK;
}

ULONGLONG CWavDestFilter::FrameCount() const {
  const WAVEFORMATEX& wfx = *reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  // Stop times are in 100 ns units, and adding a half rounds to the nearest frame: 261224 at 44100
  // Hz is 1151.998, which becomes 1152 rather than 1151.
  if (m_haveTimes && m_lastStop > 0)
    return static_cast<ULONGLONG>((static_cast<long double>(m_lastStop) * wfx.nSamplesPerSec) / UNITS + 0.5L);
  if (wfx.nAvgBytesPerSec == 0) return 0;
  return static_cast<ULONGLONG>(static_cast<long double>(m_dataBytes) * wfx.nSamplesPerSec / wfx.nAvgBytesPerSec);
}

HRESULT CWavDestFilter::EndOfStream() {
  const WAVEFORMATEX& wfx = *reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  HRESULT hr = S_OK;
  // The pad stays out of m_dataBytes, so the data chunk states its true size. With a 46-byte
  // header and 1001 data bytes, the pad goes to 1047 and the tags to 1048.
  const ULONGLONG pad = m_dataBytes & 1;
  if (pad) {
    const BYTE zero = 0;
    hr = DeliverAt(m_headerBytes + m_dataBytes, &zero, 1);
    if (hr != S_OK) return hr;
  }
  if (!m_infoChunk.empty()) {
    hr = DeliverAt(m_headerBytes + m_dataBytes + pad, m_infoChunk.data(), static_cast<LONG>(m_infoChunk.size()));
    if (hr != S_OK) return hr;
  }
  // Written last because the sizes and frame count are final only now. A stream without samples
  // gets its only header here.
  std::vector<BYTE> header = BuildHeader(wfx, m_dataBytes, FrameCount(), m_infoChunk.size());
  hr = DeliverAt(0, header.data(), static_cast<LONG>(header.size()));
  if (hr != S_OK) return hr;
  m_headerWritten = true;
  return CTransformFilter::EndOfStream();
}
