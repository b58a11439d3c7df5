// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every filter of this layer: IBaseFilter, state, the graph it
// joined and the pins it owns.
//
// Pins are owned by their filter and share its reference count: AddRef on
// a pin keeps the filter alive. The filter keeps its graph without a
// reference (the graph holds the filter), and drops it in JoinFilterGraph(null).
//
// Threads: state changes and pin enumeration come from the application's
// thread. Stop makes every pin inactive, which joins streaming threads, so
// no sample is in flight through this filter once Stop returns. The graph
// stops sources first and starts renderers first.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"

#include <atomic>
#include <mutex>
#include <string>

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
 public:
  explicit CBaseFilter(const CLSID& clsid);

  // Answers IUnknown, IPersist, IMediaFilter and IBaseFilter; a derived
  // filter answers its own interfaces first and then calls this.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT GetClassID(CLSID* pClassID) override;
  // Stop: every pin Inactive (joining threads), then State_Stopped.
  // Pause from stopped: every pin Active (a source starts its thread).
  // Run: Pause first when stopped.
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME tStart) override;
  HRESULT GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;

  HRESULT EnumPins(IEnumPins** ppEnum) override;
  HRESULT FindPin(LPCWSTR Id, IPin** ppPin) override;
  HRESULT QueryFilterInfo(FILTER_INFO* pInfo) override;
  HRESULT JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;

  // The pins, in a fixed order; the count may change only while stopped
  // and unconnected (a source gets its pins in Load).
  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;

  // Reports an event to the graph's IMediaEventSink; E_NOTIMPL outside a
  // graph. Any thread.
  HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);

  FILTER_STATE State() const;
  bool IsStopped() const { return State() == State_Stopped; }
  // The graph this filter is in, without a reference; null outside one.
  IFilterGraph* Graph() const;

 protected:
  ~CBaseFilter() override = default;

  friend class CBasePin;

  // Held while the state changes and while a pin connects or disconnects.
  std::recursive_mutex m_stateLock;

 private:
  CLSID m_clsid;
  // Read without the state lock from streaming threads, which must never
  // wait for it: Stop holds it while it joins them.
  std::atomic<FILTER_STATE> m_state = State_Stopped;
  std::atomic<IFilterGraph*> m_graph = nullptr;
  std::atomic<IMediaEventSink*> m_sink = nullptr;
  std::u16string m_name;
};
