// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CTransformFilter.h"

// Ties an input pin and an output pin to one transform: the pins do the base class's work and hand
// type checks, connection steps and data to the filter's virtual methods. A sample enters through
// the input pin's Receive, goes to the transform's Receive, and leaves by Deliver on the same
// thread. m_downstreamFailed links the two ends, so that the input pin reports only errors that
// did not come from further down. Pause and Stop bracket this with StartStreaming and
// StopStreaming.
CTransformInputPin::CTransformInputPin(CTransformFilter* filter, std::u16string name)
    : CBaseInputPin(filter, std::move(name)), m_transform(filter) {}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt) { return m_transform->CheckInputType(pmt); }

HRESULT CTransformInputPin::SetMediaType(const CMediaType* pmt) {
  HRESULT hr = CBaseInputPin::SetMediaType(pmt);
  return SUCCEEDED(hr) ? m_transform->SetMediaType(PINDIR_INPUT, pmt) : hr;
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin) {
  return m_transform->CompleteConnect(PINDIR_INPUT, pReceivePin);
}

HRESULT CTransformInputPin::BreakConnect() { return m_transform->BreakConnect(PINDIR_INPUT); }

HRESULT CTransformInputPin::Receive(IMediaSample* pSample) {
  // Held for the whole call, delivery downstream included, so Stop cannot close the transform's
  // resources in the middle of a sample.
  std::lock_guard guard(m_transform->m_receiveLock);
  HRESULT hr = CBaseInputPin::Receive(pSample);
  // Anything but S_OK, S_FALSE included, goes back upstream without the transform seeing the
  // sample.
  if (hr != S_OK) return hr;
  hr = m_transform->Receive(pSample);
  // A refusal from further down was reported there; a failure of our own
  // is reported here.
  if (FAILED(hr) && !m_transform->m_downstreamFailed) m_filter->NotifyEvent(EC_ERRORABORT, hr, 0);
  return hr;
}

HRESULT CTransformInputPin::EndOfStream() {
  std::lock_guard guard(m_transform->m_receiveLock);
  HRESULT hr = CBaseInputPin::EndOfStream();
  // Unlike in Receive, S_FALSE from the base does not stop here; the transform still gets to
  // flush.
  if (FAILED(hr)) return hr;
  hr = m_transform->EndOfStream();
  if (FAILED(hr) && !m_transform->m_downstreamFailed) m_filter->NotifyEvent(EC_ERRORABORT, hr, 0);
  return hr;
}

CTransformOutputPin::CTransformOutputPin(CTransformFilter* filter, std::u16string name)
    : CBaseOutputPin(filter, std::move(name)), m_transform(filter) {}

// Output types are judged against the input's current type, so the input has to be connected
// first.
HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmt) {
  CTransformInputPin* input = m_transform->Input();
  if (!input->IsConnected()) return VFW_E_NOT_CONNECTED;
  return m_transform->CheckTransform(&input->CurrentMediaType(), pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
  return m_transform->GetMediaType(iPosition, pMediaType);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
  HRESULT hr = CBaseOutputPin::SetMediaType(pmt);
  return SUCCEEDED(hr) ? m_transform->SetMediaType(PINDIR_OUTPUT, pmt) : hr;
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
  HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
  return SUCCEEDED(hr) ? m_transform->CompleteConnect(PINDIR_OUTPUT, pReceivePin) : hr;
}

// The base's result is dropped, so the transform is told of the break in any case.
HRESULT CTransformOutputPin::BreakConnect() {
  CBaseOutputPin::BreakConnect();
  return m_transform->BreakConnect(PINDIR_OUTPUT);
}

CTransformFilter::CTransformFilter(const CLSID& clsid) : CBaseFilter(clsid) {}

CTransformFilter::~CTransformFilter() = default;

// Creation waits for first use because a virtual call from the constructor would not reach a
// derived class's CreateInputPin or CreateOutputPin. Existing pins are kept, so their pointers
// stay valid for the filter's lifetime.
void CTransformFilter::MakePins() {
  if (!m_input) m_input = CreateInputPin();
  if (!m_output) m_output = CreateOutputPin();
}

CBasePin* CTransformFilter::GetPin(int n) {
  MakePins();
  if (n == 0) return m_input.get();
  if (n == 1) return m_output.get();
  return nullptr;
}

CTransformInputPin* CTransformFilter::Input() {
  MakePins();
  return m_input.get();
}

CTransformOutputPin* CTransformFilter::Output() {
  MakePins();
  return m_output.get();
}

std::unique_ptr<CTransformInputPin> CTransformFilter::CreateInputPin() {
  return std::make_unique<CTransformInputPin>(this, u"In");
}

std::unique_ptr<CTransformOutputPin> CTransformFilter::CreateOutputPin() {
  return std::make_unique<CTransformOutputPin>(this, u"Out");
}

HRESULT CTransformFilter::Pause() {
  std::lock_guard guard(m_stateLock);
  // An unconnected transform has nothing to stream; it only follows the
  // graph's state.
  if (IsStopped() && Input()->IsConnected()) {
    // The flag stays set once a delivery fails, so it is cleared here, or a failure in the last
    // run would silence this run's own errors.
    m_downstreamFailed = false;
    HRESULT hr = StartStreaming();
    if (FAILED(hr)) return hr;
    m_streaming = true;
  }
  HRESULT hr = CBaseFilter::Pause();
  // Undoes StartStreaming when the base cannot pause, so that a later Stop does not call
  // StopStreaming again.
  if (FAILED(hr) && m_streaming) {
    StopStreaming();
    m_streaming = false;
  }
  return hr;
}

HRESULT CTransformFilter::Stop() {
  std::lock_guard guard(m_stateLock);
  HRESULT hr = CBaseFilter::Stop();
  if (m_streaming) {
    // Upstream threads are joined by now (the graph stops sources first);
    // the lock only orders this after a Receive still returning.
    std::lock_guard receive(m_receiveLock);
    HRESULT stopHr = StopStreaming();
    m_streaming = false;
    // The base's failure takes precedence; StopStreaming's result is returned only when the base
    // succeeded.
    if (SUCCEEDED(hr)) hr = stopHr;
  }
  return hr;
}

HRESULT CTransformFilter::EndOfStream() { return DeliverEndOfStream(); }

// Only failures set the flag; S_FALSE from downstream is passed back without marking an error.
HRESULT CTransformFilter::Deliver(IMediaSample* pSample) {
  HRESULT hr = Output()->Deliver(pSample);
  if (FAILED(hr)) m_downstreamFailed = true;
  return hr;
}

HRESULT CTransformFilter::DeliverEndOfStream() {
  HRESULT hr = Output()->DeliverEndOfStream();
  if (FAILED(hr)) m_downstreamFailed = true;
  return hr;
}

// These defaults accept whatever the pins agreed on; a derived filter overrides them to veto a
// type or connection, since the pins return a failure from here to their caller.
HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }
HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }
HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION) { return S_OK; }
