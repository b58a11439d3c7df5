// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CBaseFilter.h"

#include "platform/dshow/CBasePin.h"
#include "platform/dshow/CEnumPins.h"

#include <algorithm>

// Keeps a filter's run state, switches its pins on and off with it, and remembers the graph it
// joined. Pause from stopped activates the pins in order, Run goes through Pause when stopped, and
// Stop deactivates them. State changes and joining a graph are serialised by m_stateLock, while
// the state, graph and sink are atomics that can also be read without it.
CBaseFilter::CBaseFilter(const CLSID& clsid) : m_clsid(clsid) {}

HRESULT CBaseFilter::QueryInterface(REFIID riid, void** ppv) {
  return CUnknown::QueryInterfaces<CBaseFilter, IBaseFilter, IMediaFilter, IPersist>(this, riid, ppv);
}

HRESULT CBaseFilter::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = m_clsid;
  return S_OK;
}

HRESULT CBaseFilter::Stop() {
  std::lock_guard guard(m_stateLock);
  HRESULT result = S_OK;
  if (m_state != State_Stopped) {
    int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
      HRESULT hr = GetPin(i)->Inactive();
      // Keeps the first error but goes on, so one failing pin does not leave later ones active.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  // Set after the loop, so State() gives the old state while pins are still being made inactive,
  // and set even when a pin failed.
  m_state = State_Stopped;
  return result;
}

HRESULT CBaseFilter::Pause() {
  std::lock_guard guard(m_stateLock);
  if (m_state == State_Stopped) {
    int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
      HRESULT hr = GetPin(i)->Active();
      if (FAILED(hr)) {
        // Undoes the pins already activated: if pin 2 fails, pins 0 and 1 get Inactive, pin 2
        // itself does not, and the state stays stopped.
        for (int k = 0; k < i; ++k) GetPin(k)->Inactive();
        return hr;
      }
    }
  }
  m_state = State_Paused;
  return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME) {
  std::lock_guard guard(m_stateLock);
  if (m_state == State_Stopped) {
    // Takes m_stateLock a second time on this thread, which works only because the mutex is
    // recursive.
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  m_state = State_Running;
  return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
  if (!State) return E_POINTER;
  *State = this->State();
  return S_OK;
}

FILTER_STATE CBaseFilter::State() const { return m_state.load(); }

HRESULT CBaseFilter::EnumPins(IEnumPins** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = new CEnumPins(this);
  return S_OK;
}

HRESULT CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
  if (!Id || !ppPin) return E_POINTER;
  *ppPin = nullptr;
  int count = GetPinCount();
  for (int i = 0; i < count; ++i) {
    CBasePin* pin = GetPin(i);
    if (pin->Name() == Id) {
      *ppPin = pin;
      pin->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
  if (!pInfo) return E_POINTER;
  std::lock_guard guard(m_stateLock);
  // Leaves room for the terminator: a longer name is cut to MAX_FILTER_NAME - 1 characters.
  std::size_t length = std::min<std::size_t>(m_name.size(), MAX_FILTER_NAME - 1);
  std::copy_n(m_name.begin(), length, pInfo->achName);
  pInfo->achName[length] = 0;
  pInfo->pGraph = m_graph.load();
  // The caller gets a reference of its own and must release it.
  if (pInfo->pGraph) pInfo->pGraph->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
  std::lock_guard guard(m_stateLock);
  m_graph = pGraph;
  m_name = pName ? std::u16string(pName) : std::u16string();
  m_sink = nullptr;
  if (pGraph) {
    // Kept without a reference, like the graph itself: the graph outlives
    // its membership.
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
      m_sink = sink;
      sink->Release();
    }
  }
  return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  // Loaded once, so the null test and the call use the same pointer.
  IMediaEventSink* sink = m_sink.load();
  return sink ? sink->Notify(code, param1, param2) : E_NOTIMPL;
}

IFilterGraph* CBaseFilter::Graph() const { return m_graph.load(); }
