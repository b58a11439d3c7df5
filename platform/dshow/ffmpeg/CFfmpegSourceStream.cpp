// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegSourceStream.h"

#include <cstring>

// Builds both media types once, from the first decoder, so the offer stays the same when later
// runs bring decoders of their own. SetMediaType settles which of the two the connection uses and
// tells the decoder, and DeliverNext counts its frames by that choice. OnThreadStart must run
// before the first DeliverNext of a run: it resets the frame count and replaces a decoder that has
// already been read.
CFfmpegSourceStream::CFfmpegSourceStream(CBaseFilter* filter, std::string path,
                                         std::unique_ptr<CFfmpegAudioDecoder> decoder)
    : CSourceStream(filter, u"Audio"),
      m_path(std::move(path)),
      m_decoder(std::move(decoder)),
      m_duration(m_decoder->Duration()) {
  const WAVEFORMATEX format = m_decoder->Format();
  CreateAudioMediaType(&format, &m_type, TRUE);
  if (const std::optional<CWaveFormatBlock>& deep = m_decoder->DeepFormat()) {
    // CreateAudioMediaType reads cbSize extra bytes after the header.
    m_deepType.emplace();
    CreateAudioMediaType(reinterpret_cast<const WAVEFORMATEX*>(deep->Bytes().data()), &*m_deepType, TRUE);
  }
}

HRESULT CFfmpegSourceStream::CheckMediaType(const CMediaType* pmt) {
  if (!pmt) return VFW_E_TYPE_NOT_ACCEPTED;
  return m_type == *pmt || (m_deepType && *m_deepType == *pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CFfmpegSourceStream::SetMediaType(const CMediaType* pmt) {
  // A null type or the 16-bit one clears the flag, so a new connection can go back from the deep
  // type.
  m_deep = pmt && m_deepType && *m_deepType == *pmt;
  m_decoder->UseDeepFormat(m_deep);
  return CSourceStream::SetMediaType(pmt);
}

HRESULT CFfmpegSourceStream::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (!pMediaType) return E_POINTER;
  if (iPosition < 0) return E_INVALIDARG;
  if (iPosition == 0) {
    *pMediaType = m_type;
    return S_OK;
  }
  if (iPosition == 1 && m_deepType) {
    *pMediaType = *m_deepType;
    return S_OK;
  }
  return VFW_S_NO_MORE_ITEMS;
}

HRESULT CFfmpegSourceStream::OnThreadStart() {
  m_position = 0;
  if (!m_used) return S_OK;
  // The previous run read the stream; this one starts it over.
  auto decoder = std::make_unique<CFfmpegAudioDecoder>();
  HRESULT hr = decoder->Open(m_path);
  if (FAILED(hr)) return hr;
  const WAVEFORMATEX was = m_decoder->Format();
  const WAVEFORMATEX now = decoder->Format();
  // The connection was agreed on the old decoder's formats, so the reopened file must give the
  // same ones. On failure the old decoder stays in place.
  if (std::memcmp(&was, &now, sizeof was) != 0 || decoder->DeepFormat() != m_decoder->DeepFormat())
    return HRESULT_FROM_WIN32(ERROR_FILE_INVALID);  // the file changed
  decoder->UseDeepFormat(m_deep);
  m_decoder = std::move(decoder);
  m_used = false;
  return S_OK;
}

HRESULT CFfmpegSourceStream::DeliverNext() {
  // Set before the read, so that even a failed read makes the next run reopen the file.
  m_used = true;
  std::span<const BYTE> pcm;
  HRESULT hr = m_decoder->Read(pcm);
  if (hr == S_FALSE) return m_decoder->EndCheck();
  if (hr != S_OK) return hr;
  ComPtr<IMediaSample> sample;
  hr = GetDeliveryBuffer(static_cast<LONG>(pcm.size()), sample);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  std::memcpy(buffer, pcm.data(), pcm.size());
  sample->SetActualDataLength(static_cast<LONG>(pcm.size()));
  const WAVEFORMATEX format = m_decoder->Format();
  // The byte count must be divided by the connected type's frame size: 6000 bytes are 1000 frames
  // at 6 bytes each, but 1500 at 4.
  const WORD block = m_deep ? m_decoder->DeepFormat()->Header().nBlockAlign : format.nBlockAlign;
  const LONGLONG frames = static_cast<LONGLONG>(pcm.size() / block);
  // Both times come from the running frame count, not from summed durations, so rounding does not
  // add up and each stop equals the next start. At 44100 Hz, frames 0 to 4410 span 0 to 1000000.
  REFERENCE_TIME start = m_position * UNITS / format.nSamplesPerSec;
  REFERENCE_TIME stop = (m_position + frames) * UNITS / format.nSamplesPerSec;
  sample->SetTime(&start, &stop);
  if (m_position == 0) sample->SetDiscontinuity(TRUE);
  m_position += frames;
  DeliverSample(sample.Get());
  return S_OK;
}
