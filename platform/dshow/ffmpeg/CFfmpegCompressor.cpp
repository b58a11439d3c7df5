// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegCompressor.h"

#include "platform/dshow/ffmpeg/CFfmpegCompressorOutputPin.h"

#include <cstring>

namespace {

// The sample's place in 100-ns units, rounded, so that the count of frames
// comes back exactly from it.
REFERENCE_TIME TimeOf(LONGLONG frames, DWORD rate) { return (frames * UNITS + rate / 2) / rate; }

}  // namespace

// m_formats is a reference, so the list for this kind has to outlive the filter.
CFfmpegCompressor::CFfmpegCompressor(const FfmpegCompressorKind& kind)
    : CTransformFilter(kind.clsid), m_formats(FfmpegOutputFormats(kind)) {}

std::unique_ptr<CTransformOutputPin> CFfmpegCompressor::CreateOutputPin() {
  return std::make_unique<CFfmpegCompressorOutputPin>(this);
}

HRESULT CFfmpegCompressor::MediaTypeOf(const CWaveFormatBlock& format, CMediaType& type) {
  AM_MEDIA_TYPE made;
  const std::span<const BYTE> bytes = format.Bytes();
  // Without a whole header the cast below would read past the block.
  if (bytes.size() < sizeof(WAVEFORMATEX)) return E_UNEXPECTED;
  // CreateAudioMediaType reads cbSize extra bytes after the header.
  HRESULT hr = CreateAudioMediaType(reinterpret_cast<const WAVEFORMATEX*>(bytes.data()), &made, TRUE);
  if (FAILED(hr)) return hr;
  type = made;
  FreeMediaType(made);
  return S_OK;
}

// The subtype has to agree with the format tag and the whole block has to equal a listed one; a
// close match is refused. The index is what m_chosen holds.
int CFfmpegCompressor::FindFormat(const AM_MEDIA_TYPE& type) const {
  CWaveFormatBlock block;
  if (!CWaveFormatBlock::FromMediaType(type, block)) return -1;
  if (type.subtype != MediaSubtypeFromFormatTag(block.Header().wFormatTag)) return -1;
  for (size_t i = 0; i < m_formats.size(); ++i)
    if (m_formats[i] == block) return static_cast<int>(i);
  return -1;
}

HRESULT CFfmpegCompressor::CheckInputType(const CMediaType* mtIn) {
  CWaveFormatBlock block;
  if (!mtIn || !CWaveFormatBlock::FromMediaType(*mtIn, block) || !CFfmpegAudioEncoder::AcceptsInput(block))
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

// Each side is checked on its own: the input against what the encoder accepts, the output against
// the list and, once a format is chosen, against that one alone.
HRESULT CFfmpegCompressor::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
  if (!mtOut || CheckInputType(mtIn) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  const int index = FindFormat(*mtOut);
  if (index < 0 || (m_chosen && *m_chosen != static_cast<size_t>(index))) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CFfmpegCompressor::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (!pMediaType) return E_POINTER;
  if (iPosition < 0) return E_INVALIDARG;
  const size_t position = static_cast<size_t>(iPosition);
  // With format 3 chosen, position 0 gives m_formats[3] and position 1 ends the enumeration.
  if (m_chosen) return position == 0 ? MediaTypeOf(m_formats[*m_chosen], *pMediaType) : VFW_S_NO_MORE_ITEMS;
  if (position >= m_formats.size()) return VFW_S_NO_MORE_ITEMS;
  return MediaTypeOf(m_formats[position], *pMediaType);
}

HRESULT CFfmpegCompressor::ChooseFormat(const AM_MEDIA_TYPE& type) {
  CTransformOutputPin* output = Output();
  {
    std::lock_guard guard(m_stateLock);
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    const int index = FindFormat(type);
    if (index < 0) return VFW_E_INVALIDMEDIATYPE;
    // Set before reconnecting, because the new negotiation asks GetMediaType and CheckTransform,
    // which then allow only this format.
    m_chosen = static_cast<size_t>(index);
    if (!output->IsConnected() || output->CurrentMediaType() == type) return S_OK;
  }
  // The connection carries another format: it is made again with this one.
  // Not under the state lock: the graph takes its own lock first and then
  // the filters'.
  if (IFilterGraph* graph = Graph()) return graph->Reconnect(output);
  // The reference keeps the peer alive while both pins let go of each other.
  ComPtr<IPin> peer(output->GetConnected());
  if (!peer) return S_OK;
  peer->Disconnect();
  output->Disconnect();
  // No type is passed, so the pins negotiate one, and GetMediaType now offers just the chosen
  // format.
  return output->Connect(peer.Get(), nullptr);
}

HRESULT CFfmpegCompressor::CurrentFormat(CMediaType& type) {
  std::lock_guard guard(m_stateLock);
  CTransformOutputPin* output = Output();
  if (output->IsConnected()) {
    type = output->CurrentMediaType();
    return S_OK;
  }
  // Guards the fallback to index 0 below.
  if (m_formats.empty()) return VFW_E_NO_ACCEPTABLE_TYPES;
  return MediaTypeOf(m_formats[m_chosen.value_or(0)], type);
}

HRESULT CFfmpegCompressor::StartStreaming() {
  std::lock_guard guard(m_receiveLock);
  m_encoder.reset();
  m_pending.clear();
  m_pendingSamples = 0;
  m_delivered = 0;
  // Starting unconnected is no error. There is then no encoder, so Receive refuses samples and
  // EndOfStream has nothing to drain.
  if (!Input()->IsConnected() || !Output()->IsConnected()) return S_OK;
  CWaveFormatBlock in, out;
  if (!CWaveFormatBlock::FromMediaType(Input()->CurrentMediaType(), in) ||
      !CWaveFormatBlock::FromMediaType(Output()->CurrentMediaType(), out))
    return VFW_E_TYPE_NOT_ACCEPTED;
  auto encoder = std::make_unique<CFfmpegAudioEncoder>();
  HRESULT hr = encoder->Open(out, in);
  if (FAILED(hr)) return hr;
  m_rate = out.Header().nSamplesPerSec;
  // Stored only after Open succeeded, so m_encoder is either null or ready for use.
  m_encoder = std::move(encoder);
  return S_OK;
}

HRESULT CFfmpegCompressor::StopStreaming() {
  // Called with the receive lock held (CTransformFilter::Stop).
  m_encoder.reset();
  m_pending.clear();
  return S_OK;
}

// Appends, because one input sample may complete several packets. They stay in m_pending until
// DeliverPending sends them as one sample.
CFfmpegAudioEncoder::PacketSink CFfmpegCompressor::Collector() {
  return [this](const CFfmpegAudioEncoder::Packet& packet) {
    m_pending.insert(m_pending.end(), packet.data.begin(), packet.data.end());
    m_pendingSamples += packet.samples;
    return S_OK;
  };
}

HRESULT CFfmpegCompressor::DeliverPending() {
  // An input sample that completes no packet produces no output sample.
  if (m_pending.empty()) return S_OK;
  ComPtr<IMediaSample> sample;
  HRESULT hr = Output()->GetDeliveryBuffer(static_cast<LONG>(m_pending.size()), sample);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  std::memcpy(buffer, m_pending.data(), m_pending.size());
  sample->SetActualDataLength(static_cast<LONG>(m_pending.size()));
  // Both times come from the running total, not from adding durations, so rounding errors do not
  // build up and each start equals the stop before it. At 44100 Hz, 1152 frames end at 261224 and
  // 2304 at 522449, where doubling the first would give 522448.
  REFERENCE_TIME start = TimeOf(m_delivered, m_rate);
  m_delivered += m_pendingSamples;
  REFERENCE_TIME stop = TimeOf(m_delivered, m_rate);
  sample->SetTime(&start, &stop);
  // Emptied before delivery, so a sample that is refused downstream is not sent again with the
  // next one.
  m_pending.clear();
  m_pendingSamples = 0;
  return Deliver(sample.Get());
}

HRESULT CFfmpegCompressor::Receive(IMediaSample* pSample) {
  if (!m_encoder) return VFW_E_NOT_CONNECTED;
  BYTE* data = nullptr;
  HRESULT hr = pSample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  const LONG length = pSample->GetActualDataLength();
  // A negative length would turn into a huge size in the cast below.
  if (length < 0) return E_INVALIDARG;
  hr = m_encoder->Write(std::span<const BYTE>(data, static_cast<size_t>(length)), Collector());
  if (FAILED(hr)) return hr;
  return DeliverPending();
}

HRESULT CFfmpegCompressor::EndOfStream() {
  if (m_encoder) {
    // The encoder may still hold input that fills no packet. It is drained and delivered before
    // the base class ends the stream, or the tail would be lost.
    HRESULT hr = m_encoder->Finish(Collector());
    if (FAILED(hr)) return hr;
    hr = DeliverPending();
    if (FAILED(hr)) return hr;
  }
  return CTransformFilter::EndOfStream();
}
