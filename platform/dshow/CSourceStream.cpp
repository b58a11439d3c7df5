// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CSourceStream.h"

#include <system_error>

CSourceStream::CSourceStream(CBaseFilter* filter, std::u16string name) : CBaseOutputPin(filter, std::move(name)) {}

CSourceStream::~CSourceStream() {
  // The filter stops before it is destroyed; this only guards a filter that
  // was released while running outside a graph.
  m_stopRequested = true;
  if (m_thread.joinable()) m_thread.join();
}

HRESULT CSourceStream::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IMediaSeeking) {
    *ppv = static_cast<IMediaSeeking*>(this);
    AddRef();
    return S_OK;
  }
  return CBaseOutputPin::QueryInterface(riid, ppv);
}

HRESULT CSourceStream::Active() {
  if (!IsConnected() || m_thread.joinable()) return S_OK;
  m_stopRequested = false;
  m_refused = false;
  m_delivered = 0;
  try {
    m_thread = std::thread([this] { ThreadMain(); });
  } catch (const std::system_error&) {
    // The system gives no more threads (its limit of tasks or of address
    // space): the filter cannot stream, and says so.
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CSourceStream::Inactive() {
  m_stopRequested = true;
  // Waits for the DeliverNext in progress to return, so this must not be called on the streaming
  // thread itself.
  if (m_thread.joinable()) m_thread.join();
  return S_OK;
}

HRESULT CSourceStream::DeliverSample(IMediaSample* pSample) {
  HRESULT hr = Deliver(pSample);
  if (hr != S_OK) {
    m_refused = true;
    return hr;
  }
  REFERENCE_TIME start = 0, stop = 0;
  // A sample without a time leaves the position where it was.
  if (pSample->GetTime(&start, &stop) == S_OK) m_delivered = stop;
  return hr;
}

HRESULT CSourceStream::GetDuration(LONGLONG* pDuration) {
  if (!pDuration) return E_POINTER;
  const REFERENCE_TIME duration = StreamDuration();
  if (duration < 0) return E_NOTIMPL;
  *pDuration = duration;
  return S_OK;
}

HRESULT CSourceStream::GetCurrentPosition(LONGLONG* pCurrent) {
  if (!pCurrent) return E_POINTER;
  *pCurrent = m_delivered.load();
  return S_OK;
}

void CSourceStream::ThreadMain() {
  HRESULT hr = OnThreadStart();
  while (SUCCEEDED(hr) && hr != S_FALSE && !m_stopRequested.load() && !m_refused.load()) hr = DeliverNext();
  // The flags are tested again because a stop or refusal may be what ended the loop; a run cut
  // short must not look like a finished or failed stream.
  if (!m_refused.load() && !m_stopRequested.load()) {
    if (FAILED(hr))
      m_filter->NotifyEvent(EC_ERRORABORT, hr, 0);
    else if (hr == S_FALSE)
      DeliverEndOfStream();
  }
  // Runs even when OnThreadStart failed, so an override must cope with a partial start.
  OnThreadEnd();
}
