#include "platform/dshow/CSourceStream.h"

CSourceStream::CSourceStream(CBaseFilter* filter, std::u16string name) : CBaseOutputPin(filter, std::move(name)) {}

CSourceStream::~CSourceStream() {
  // The filter stops before it is destroyed; this only guards a filter that
  // was released while running outside a graph.
  m_stopRequested = true;
  if (m_thread.joinable()) m_thread.join();
}

HRESULT CSourceStream::Active() {
  if (!IsConnected() || m_thread.joinable()) return S_OK;
  m_stopRequested = false;
  m_refused = false;
  m_thread = std::thread([this] { ThreadMain(); });
  return S_OK;
}

HRESULT CSourceStream::Inactive() {
  m_stopRequested = true;
  if (m_thread.joinable()) m_thread.join();
  return S_OK;
}

HRESULT CSourceStream::DeliverSample(IMediaSample* pSample) {
  HRESULT hr = Deliver(pSample);
  if (hr != S_OK) m_refused = true;
  return hr;
}

void CSourceStream::ThreadMain() {
  HRESULT hr = OnThreadStart();
  while (SUCCEEDED(hr) && hr != S_FALSE && !m_stopRequested.load() && !m_refused.load()) hr = DeliverNext();
  if (!m_refused.load() && !m_stopRequested.load()) {
    if (FAILED(hr))
      m_filter->NotifyEvent(EC_ERRORABORT, hr, 0);
    else if (hr == S_FALSE)
      DeliverEndOfStream();
  }
  OnThreadEnd();
}
