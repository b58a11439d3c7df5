// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegAudioFileRenderer.h"

#include "platform/com/ComPtr.h"
#include "platform/com/com_memory.h"
#include "platform/dshow/ffmpeg/CPcmInput.h"
#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"

namespace {

// How much of the source a PCM type keeps: its significant bits first,
// then a stated channel layout. -1 for what the writer does not take.
int Depth(const AM_MEDIA_TYPE& type) {
  CWaveFormatBlock block;
  PcmInputFormat pcm;
  if (!CWaveFormatBlock::FromMediaType(type, block) || !DescribePcmInput(block, pcm)) return -1;
  // Float input reports no valid bits and is ranked as 32.
  const int bits = pcm.validBits ? pcm.validBits : 32;  // float
  // Doubling makes the layout a tie-breaker only: 24 bits without a mask scores 48, 16 bits with
  // one scores 33.
  return bits * 2 + (pcm.channelMask != 0 ? 1 : 0);
}

}  // namespace

CFfmpegAudioFileInputPin::CFfmpegAudioFileInputPin(CFfmpegAudioFileRenderer* filter)
    : CBaseInputPin(filter, u"In"), m_renderer(filter) {}

HRESULT CFfmpegAudioFileInputPin::CheckConnect(IPin* pPin) {
  // Forgets the choice made for an earlier peer.
  m_preferred.reset();
  ComPtr<IEnumMediaTypes> types;
  // A peer that cannot list its types is not refused; with no preference set, CheckMediaType takes
  // any PCM the writer can use.
  if (FAILED(pPin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) return S_OK;
  int best = -1;
  AM_MEDIA_TYPE* type = nullptr;
  ULONG fetched = 0;
  while (types->Next(1, &type, &fetched) == S_OK && type) {
    const int depth = Depth(*type);
    // Starting from -1, an unusable type never wins, and among equals the first one offered stays.
    if (depth > best) {
      best = depth;
      m_preferred.emplace(*type);
    }
    // Next hands over ownership, so each type is freed whether chosen or not.
    DeleteMediaType(type);
    type = nullptr;
  }
  return S_OK;
}

HRESULT CFfmpegAudioFileInputPin::CheckMediaType(const CMediaType* pmt) {
  if (!pmt || Depth(*pmt) < 0) return VFW_E_TYPE_NOT_ACCEPTED;
  // Refusing the lesser types leaves only the best one for the connection to settle on.
  if (m_preferred && !(*m_preferred == *pmt)) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CFfmpegAudioFileInputPin::Receive(IMediaSample* pSample) {
  HRESULT hr = CBaseInputPin::Receive(pSample);
  // Success codes other than S_OK also end here, without anything being written.
  if (hr != S_OK) return hr;
  BYTE* data = nullptr;
  pSample->GetPointer(&data);
  const LONG length = pSample->GetActualDataLength();
  // A negative length would turn into a huge size_t below.
  if (length < 0) return E_INVALIDARG;
  // Held through encoding and file output, so Stop waits for a write in progress before it
  // discards the file.
  std::lock_guard guard(m_renderer->m_writeLock);
  if (FAILED(m_renderer->m_failure)) return m_renderer->m_failure;
  hr = m_renderer->WriteLocked(std::span<const BYTE>(data, static_cast<size_t>(length)));
  if (FAILED(hr)) m_renderer->FailLocked(hr);
  return hr;
}

HRESULT CFfmpegAudioFileInputPin::EndOfStream() {
  HRESULT hr = CBaseInputPin::EndOfStream();
  if (FAILED(hr)) return hr;
  {
    // The scope ends before EC_COMPLETE is sent, so the event goes out without the write lock and
    // only after the file is finished.
    std::lock_guard guard(m_renderer->m_writeLock);
    if (FAILED(m_renderer->m_failure)) return m_renderer->m_failure;
    hr = m_renderer->FinishLocked();
    if (FAILED(hr)) {
      m_renderer->FailLocked(hr);
      return hr;
    }
  }
  m_filter->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

CFfmpegAudioFileRenderer::CFfmpegAudioFileRenderer() : CBaseFilter(CLSID_FfmpegAudioFileRenderer), m_input(this) {}

CFfmpegAudioFileRenderer::~CFfmpegAudioFileRenderer() {
  std::lock_guard guard(m_writeLock);
  m_writer.Discard();
}

HRESULT CFfmpegAudioFileRenderer::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IAudioFileSink) {
    *ppv = static_cast<IAudioFileSink*>(this);
    AddRef();
    return S_OK;
  }
  return CBaseFilter::QueryInterface(riid, ppv);
}

// Only stores the request; the file is opened once data or the end of the stream arrives. Locks
// are taken state first, then write, as in Pause and Stop; keep that order to avoid a deadlock.
HRESULT CFfmpegAudioFileRenderer::SetAudioFile(const std::string& target, const AudioFileSetting& setting,
                                               const CAudioTags& tags, const CAudioFileOptions& options) {
  std::lock_guard state(m_stateLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  if (target.empty()) return E_INVALIDARG;
  std::lock_guard guard(m_writeLock);
  m_target = target;
  m_setting = setting;
  m_tags = tags;
  m_options = options;
  return S_OK;
}

std::shared_ptr<const CLoudnessMeasurement> CFfmpegAudioFileRenderer::Loudness() {
  std::lock_guard guard(m_writeLock);
  return m_loudness;
}

HRESULT CFfmpegAudioFileRenderer::Pause() {
  std::lock_guard state(m_stateLock);
  // Only leaving the stopped state begins a new run. Pausing while running keeps the open file and
  // any recorded failure.
  if (IsStopped()) {
    std::lock_guard guard(m_writeLock);
    if (m_target.empty()) return E_UNEXPECTED;
    m_writer.Discard();
    m_opened = false;
    m_failure = S_OK;
    // Cleared here and not in Stop, so the last run's measurement can still be read after
    // stopping.
    m_loudness.reset();
  }
  return CBaseFilter::Pause();
}

HRESULT CFfmpegAudioFileRenderer::Stop() {
  std::lock_guard state(m_stateLock);
  // The base class stops first, then the write lock is taken to discard the file. m_failure stays
  // set until the next run begins.
  HRESULT hr = CBaseFilter::Stop();
  std::lock_guard guard(m_writeLock);
  m_writer.Discard();
  m_opened = false;
  return hr;
}

// Needs m_writeLock held, like the other Locked methods. Opening is put off until the pin's
// connected type is known, and m_opened turns repeated calls into a no-op.
HRESULT CFfmpegAudioFileRenderer::OpenLocked() {
  if (m_opened) return S_OK;
  CWaveFormatBlock format;
  if (!CWaveFormatBlock::FromMediaType(m_input.CurrentMediaType(), format)) return VFW_E_TYPE_NOT_ACCEPTED;
  HRESULT hr = m_writer.Open(m_target, m_setting, format, m_tags, m_options);
  if (SUCCEEDED(hr)) m_opened = true;
  return hr;
}

HRESULT CFfmpegAudioFileRenderer::WriteLocked(std::span<const BYTE> pcm) {
  HRESULT hr = OpenLocked();
  if (FAILED(hr)) return hr;
  return m_writer.Write(pcm);
}

HRESULT CFfmpegAudioFileRenderer::FinishLocked() {
  // A stream that ended without a sample has no open file yet, so it is opened here and still
  // yields one.
  HRESULT hr = OpenLocked();
  if (FAILED(hr)) return hr;
  hr = m_writer.Finish();
  if (FAILED(hr)) return hr;
  m_loudness = m_writer.Loudness();
  m_opened = false;
  return S_OK;
}

void CFfmpegAudioFileRenderer::FailLocked(HRESULT hr) {
  // Recorded first so that later samples and the end of stream return this same error instead of
  // opening a new file.
  m_failure = hr;
  m_writer.Discard();
  m_opened = false;
  NotifyEvent(EC_ERRORABORT, hr, 0);
}
