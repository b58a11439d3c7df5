// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CBasePin.h"

#include "platform/com/com_memory.h"
#include "platform/dshow/CEnumPins.h"

#include <algorithm>

// Connects two pins and settles the media type between them. Connect runs on the output pin and
// passes each candidate to TryMediaType, which calls the peer's ReceiveConnection; the input side
// therefore commits first and is disconnected again if the output side then fails. The peer and
// type are set and cleared under the filter's state lock. Derived pins shape the process through
// the virtual hooks, whose defaults are at the end.
CBasePin::CBasePin(CBaseFilter* filter, std::u16string name, PIN_DIRECTION direction)
    : m_filter(filter), m_name(std::move(name)), m_direction(direction) {}

CBasePin::~CBasePin() = default;

HRESULT CBasePin::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IPin) {
    *ppv = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CBasePin::TryMediaType(IPin* pReceivePin, const CMediaType& mt) {
  // Compared with S_OK because a refusal may be S_FALSE, which SUCCEEDED would take for
  // acceptance.
  if (CheckMediaType(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  // The receiver takes its own filter's lock: ours is not held across the
  // call, so connecting two filters both ways cannot invert the locks.
  HRESULT hr = pReceivePin->ReceiveConnection(this, &mt);
  if (FAILED(hr)) return hr;
  {
    std::lock_guard guard(m_filter->m_stateLock);
    // Set before the hooks run, so that SetMediaType and CompleteConnect can already see the peer.
    m_connected = ComPtr<IPin>(pReceivePin);
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr)) hr = CompleteConnect(pReceivePin);
    if (FAILED(hr)) {
      // Also runs when SetMediaType failed, so an override must cope with a CompleteConnect that
      // never ran.
      BreakConnect();
      m_connected = nullptr;
      m_mt = CMediaType();
    }
  }
  // The receiver has already recorded this connection; left so, it would refuse the next candidate
  // with VFW_E_ALREADY_CONNECTED. Our own lock is released by now, as it was for
  // ReceiveConnection.
  if (FAILED(hr)) pReceivePin->Disconnect();
  return hr;
}

HRESULT CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
  if (!pReceivePin) return E_POINTER;
  {
    std::lock_guard guard(m_filter->m_stateLock);
    if (m_direction != PINDIR_OUTPUT) return E_UNEXPECTED;
    if (m_connected) return VFW_E_ALREADY_CONNECTED;
    if (!m_filter->IsStopped()) return VFW_E_NOT_STOPPED;
  }
  PIN_DIRECTION peerDirection;
  if (FAILED(pReceivePin->QueryDirection(&peerDirection)) || peerDirection != PINDIR_INPUT)
    return VFW_E_INVALID_DIRECTION;
  HRESULT hr = CheckConnect(pReceivePin);
  if (FAILED(hr)) return hr;

  CMediaType pattern;
  if (pmt) pattern = *pmt;
  // A fully specified type is the only one tried, and its own error is returned. Otherwise the
  // pattern only filters the list below.
  if (pmt && !pattern.IsPartiallySpecified()) {
    hr = TryMediaType(pReceivePin, pattern);
    return SUCCEEDED(hr) ? S_OK : hr;
  }
  // Ends at the first position that does not give S_OK. With two matching types of which the peer
  // refuses the first, i = 0 fails and leaves both pins unconnected, then i = 1 connects. The
  // errors of single candidates are not passed on.
  for (int i = 0;; ++i) {
    CMediaType candidate;
    if (GetMediaType(i, &candidate) != S_OK) break;
    if (!pattern.MatchesPartial(candidate)) continue;
    if (SUCCEEDED(TryMediaType(pReceivePin, candidate))) return S_OK;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
  if (!pConnector || !pmt) return E_POINTER;
  std::lock_guard guard(m_filter->m_stateLock);
  if (m_direction != PINDIR_INPUT) return E_UNEXPECTED;
  if (m_connected) return VFW_E_ALREADY_CONNECTED;
  if (!m_filter->IsStopped()) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION peerDirection;
  if (FAILED(pConnector->QueryDirection(&peerDirection)) || peerDirection != PINDIR_OUTPUT)
    return VFW_E_INVALID_DIRECTION;
  HRESULT hr = CheckConnect(pConnector);
  if (FAILED(hr)) return hr;
  CMediaType mt(*pmt);
  if (CheckMediaType(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  m_connected = ComPtr<IPin>(pConnector);
  hr = SetMediaType(&mt);
  if (SUCCEEDED(hr)) hr = CompleteConnect(pConnector);
  if (FAILED(hr)) {
    // Clears this end only; the error returned tells the connector not to commit its own.
    BreakConnect();
    m_connected = nullptr;
    m_mt = CMediaType();
    return hr;
  }
  return S_OK;
}

HRESULT CBasePin::Disconnect() {
  std::lock_guard guard(m_filter->m_stateLock);
  if (!m_filter->IsStopped()) return VFW_E_NOT_STOPPED;
  // Disconnecting twice is harmless: the second call gives S_FALSE, a success code.
  if (!m_connected) return S_FALSE;
  // Called while m_connected and m_mt are still set, so an override can use them. The peer is not
  // told and needs a Disconnect of its own.
  BreakConnect();
  m_connected = nullptr;
  m_mt = CMediaType();
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pPin) {
  if (!pPin) return E_POINTER;
  std::lock_guard guard(m_filter->m_stateLock);
  *pPin = nullptr;
  if (!m_connected) return VFW_E_NOT_CONNECTED;
  return m_connected.CopyTo(pPin);
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
  if (!pmt) return E_POINTER;
  std::lock_guard guard(m_filter->m_stateLock);
  // The caller's record is filled with an empty type even on this failure.
  if (!m_connected) {
    CMediaType empty;
    *pmt = empty;
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(pmt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
  if (!pInfo) return E_POINTER;
  pInfo->pFilter = m_filter;
  // The reference belongs to the caller, who must release pFilter.
  m_filter->AddRef();
  pInfo->dir = m_direction;
  std::size_t length = std::min<std::size_t>(m_name.size(), MAX_PIN_NAME - 1);
  std::copy_n(m_name.begin(), length, pInfo->achName);
  pInfo->achName[length] = 0;
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
  if (!pPinDir) return E_POINTER;
  *pPinDir = m_direction;
  return S_OK;
}

// The id is the pin's name, the string that CBaseFilter::FindPin compares. The caller owns the
// returned copy.
HRESULT CBasePin::QueryId(LPWSTR* Id) {
  if (!Id) return E_POINTER;
  *Id = CoTaskMemStrDup(m_name.c_str());
  return *Id ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
  if (!pmt) return E_POINTER;
  CMediaType mt(*pmt);
  return CheckMediaType(&mt) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = new CEnumMediaTypes(this);
  return S_OK;
}

HRESULT CBasePin::EndOfStream() { return E_UNEXPECTED; }

// With this empty list, Connect can succeed only when it is given a fully specified type.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
  m_mt = *pmt;
  return S_OK;
}

HRESULT CBasePin::CheckConnect(IPin*) { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::Active() { return S_OK; }
HRESULT CBasePin::Inactive() { return S_OK; }
