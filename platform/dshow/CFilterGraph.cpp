// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CFilterGraph.h"

#include "platform/com/com_registry.h"
#include "platform/dshow/CIntelligentConnect.h"
#include "platform/dshow/CWaveLayout.h"
#include "platform/dshow/FilterPins.h"
#include "platform/win32/win32_debug.h"
#include "platform/win32/win32_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Keeps a list of filters, wires their pins and moves them between states as one, while the event
// queue tracks how the run ends. The Locked helpers expect m_graphLock to be held by the public
// method that calls them. Changes to filters and connections need the stopped state. A file passes
// through CreateSourceLocked and AddFilterLocked before CIntelligentConnect connects it.
// ChangeStateLocked derives its order from the pin connections, so these have to be made before a
// run.
bool IsRenderer(IBaseFilter* filter) {
  if (!PinsOf(filter, PINDIR_OUTPUT).empty()) return false;
  // An unconnected filter is not counted: it gets no stream to finish, and a run that waited for
  // its EC_COMPLETE would not complete.
  for (const ComPtr<IPin>& pin : PinsOf(filter, PINDIR_INPUT))
    if (PeerOf(pin.Get())) return true;
  return false;
}

// What the streams tell through `ask`, the one `better` prefers: S_OK, or
// E_NOTIMPL when no stream can tell.
template <typename Better>
HRESULT AskStreams(const std::vector<ComPtr<IMediaSeeking>>& streams, HRESULT (IMediaSeeking::*ask)(LONGLONG*),
                   LONGLONG& result, Better better) {
  HRESULT hr = E_NOTIMPL;
  for (const ComPtr<IMediaSeeking>& stream : streams) {
    LONGLONG told = 0;
    if (FAILED((stream.Get()->*ask)(&told))) continue;
    // The first answer is taken without comparing, because result is the caller's variable and may
    // hold anything. It stays untouched when no stream answers.
    if (hr != S_OK || better(told, result)) result = told;
    hr = S_OK;
  }
  return hr;
}

}  // namespace

CFilterGraph::CFilterGraph() = default;

CFilterGraph::~CFilterGraph() {
  std::lock_guard guard(m_graphLock);
  // Streaming has to end before the pins are disconnected, since a running filter may still be
  // delivering through them.
  ChangeStateLocked(State_Stopped);
  for (const Member& member : m_filters)
    for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT})
      for (const ComPtr<IPin>& pin : PinsOf(member.filter.Get(), direction)) pin->Disconnect();
  // Filters may outlive the graph through references held elsewhere, so each is told to forget its
  // graph pointer before that pointer dangles.
  for (const Member& member : m_filters) member.filter->JoinFilterGraph(nullptr, nullptr);
  m_filters.clear();
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
  if (!pFilter) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  return AddFilterLocked(pFilter, pName);
}

HRESULT CFilterGraph::AddFilterLocked(IBaseFilter* pFilter, LPCWSTR pName) {
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  // COM objects are compared by their IUnknown, as two interface pointers to the same filter may
  // differ in value.
  ComPtr<IUnknown> identity = IdentityOf(pFilter);
  for (const Member& member : m_filters)
    if (IdentityOf(member.filter.Get()) == identity) return E_INVALIDARG;

  auto taken = [&](const std::u16string& name) {
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const Member& m) { return m.name == name; });
  };
  std::u16string base = pName ? std::u16string(pName) : std::u16string();
  // Leaves room for the suffix added below: " 0001" takes five characters and " 10000" six, so the
  // name stays within MAX_FILTER_NAME.
  if (base.size() > MAX_FILTER_NAME - 6) base.resize(MAX_FILTER_NAME - 6);
  std::u16string name = base;
  bool renamed = false;
  // Tries numbers until the name is free. With "Writer" taken, the next one becomes "Writer 0001",
  // then "Writer 0002". A filter without a name gets just "0001", which does not count as renamed.
  for (int n = 1; name.empty() || taken(name); ++n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", n);
    name = base + (base.empty() ? u"" : u" ");
    for (const char* d = digits; *d; ++d) name += static_cast<char16_t>(*d);
    renamed = !base.empty();
  }
  // The filter joins before it is listed, so one that refuses leaves the list unchanged.
  HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
  if (FAILED(hr)) return hr;
  m_filters.push_back({ComPtr<IBaseFilter>(pFilter), name});
  // VFW_S_DUPLICATE_NAME is a success code: the filter is in the graph, under the altered name.
  return renamed ? VFW_S_DUPLICATE_NAME : S_OK;
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* pFilter) {
  if (!pFilter) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  return RemoveFilterLocked(pFilter);
}

HRESULT CFilterGraph::RemoveFilterLocked(IBaseFilter* pFilter) {
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  ComPtr<IUnknown> identity = IdentityOf(pFilter);
  auto it = std::find_if(m_filters.begin(), m_filters.end(),
                         [&](const Member& m) { return IdentityOf(m.filter.Get()) == identity; });
  if (it == m_filters.end()) return VFW_E_NOT_FOUND;
  for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT})
    for (const ComPtr<IPin>& pin : PinsOf(pFilter, direction)) {
      // Each end keeps its own record of the connection, so both are disconnected; otherwise the
      // peer would still point at a pin of the removed filter.
      if (ComPtr<IPin> peer = PeerOf(pin.Get())) peer->Disconnect();
      pin->Disconnect();
    }
  // Holds a reference across the erase, which drops the list's own, so that the filter can still
  // be told that it left the graph.
  ComPtr<IBaseFilter> removed = std::move(it->filter);
  m_filters.erase(it);
  removed->JoinFilterGraph(nullptr, nullptr);
  return S_OK;
}

HRESULT CFilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
  if (!pName || !ppFilter) return E_POINTER;
  *ppFilter = nullptr;
  std::lock_guard guard(m_graphLock);
  for (const Member& member : m_filters)
    if (member.name == pName) return member.filter.CopyTo(ppFilter);
  return VFW_E_NOT_FOUND;
}

HRESULT CFilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
  if (!ppinOut || !ppinIn) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  return ppinOut->Connect(ppinIn, pmt);
}

HRESULT CFilterGraph::Connect(IPin* ppinOut, IPin* ppinIn) { return ConnectDirect(ppinOut, ppinIn, nullptr); }

HRESULT CFilterGraph::Reconnect(IPin* ppin) {
  if (!ppin) return E_POINTER;
  // Filters call this from inside their own methods, holding their own
  // lock: it takes no lock of the graph's, so that order never inverts.
  if (m_state.load() != State_Stopped) return VFW_E_NOT_STOPPED;
  ComPtr<IPin> peer = PeerOf(ppin);
  if (!peer) return VFW_E_NOT_CONNECTED;
  PIN_DIRECTION direction;
  HRESULT hr = ppin->QueryDirection(&direction);
  if (FAILED(hr)) return hr;
  // The caller may pass either end, but Connect is called on the output pin. These pointers also
  // keep both pins alive once the disconnects drop the references the pins hold on each other.
  ComPtr<IPin> out(direction == PINDIR_OUTPUT ? ppin : peer.Get());
  ComPtr<IPin> in(direction == PINDIR_OUTPUT ? peer.Get() : ppin);
  out->Disconnect();
  in->Disconnect();
  // A null type lets the two pins negotiate afresh instead of being held to the previous format.
  // If that fails, both stay disconnected.
  return out->Connect(in.Get(), nullptr);
}

HRESULT CFilterGraph::Disconnect(IPin* ppin) {
  if (!ppin) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  return ppin->Disconnect();
}

std::vector<ComPtr<IBaseFilter>> CFilterGraph::FiltersLocked() const {
  std::vector<ComPtr<IBaseFilter>> filters;
  for (const Member& member : m_filters) filters.push_back(member.filter);
  return filters;
}

HRESULT CFilterGraph::Render(IPin* ppinOut) {
  if (!ppinOut) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION direction;
  if (FAILED(ppinOut->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  if (PeerOf(ppinOut)) return VFW_E_ALREADY_CONNECTED;
  return CIntelligentConnect(FiltersLocked()).RenderPin(ppinOut);
}

HRESULT CFilterGraph::CreateSourceLocked(LPCWSTR file, ComPtr<IBaseFilter>& source) {
  // RIFF/WAVE PCM goes to the file source, whose stream the WAVE Parser
  // reads; the file source also tells a missing or unreadable file.
  ComPtr<IBaseFilter> fileSource;
  HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                fileSource.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
  ComPtr<IFileSourceFilter> loader;
  hr = fileSource.As(loader);
  if (FAILED(hr)) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
  hr = loader->Load(file, nullptr);
  // A failed Load ends the search with its own error; the FFmpeg source is tried only for files
  // that the file source could open.
  if (FAILED(hr)) return hr;
  for (const ComPtr<IPin>& out : PinsOf(fileSource.Get(), PINDIR_OUTPUT)) {
    ComPtr<IAsyncReader> reader;
    CWaveLayout layout;
    // Reads the layout through the pin's IAsyncReader before anything is connected. A WAVE file
    // whose content is not PCM fails IsPcm and falls through to the FFmpeg source.
    if (SUCCEEDED(out.As(reader)) && SUCCEEDED(CWaveLayout::Read(reader.Get(), layout)) && layout.IsPcm()) {
      source = std::move(fileSource);
      return S_OK;
    }
  }

  ComPtr<IBaseFilter> ffmpegSource;
  hr = CoCreateInstance(CLSID_FfmpegSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        ffmpegSource.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return VFW_E_UNSUPPORTED_STREAM;
  hr = ffmpegSource.As(loader);
  if (FAILED(hr)) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
  hr = loader->Load(file, nullptr);
  if (FAILED(hr)) return hr;
  source = std::move(ffmpegSource);
  return S_OK;
}

HRESULT CFilterGraph::AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) {
  if (!lpcwstrFileName || !ppFilter) return E_POINTER;
  *ppFilter = nullptr;
  std::lock_guard guard(m_graphLock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  ComPtr<IBaseFilter> source;
  HRESULT hr = CreateSourceLocked(lpcwstrFileName, source);
  if (FAILED(hr)) return hr;
  // Without a filter name the file name serves as one, and AddFilterLocked may shorten or number
  // it. The source joins the graph unconnected; rendering it is left to the caller.
  hr = AddFilterLocked(source.Get(), lpcwstrFilterName ? lpcwstrFilterName : lpcwstrFileName);
  if (FAILED(hr)) return hr;
  return source.CopyTo(ppFilter);
}

HRESULT CFilterGraph::RenderFile(LPCWSTR lpcwstrFile, LPCWSTR) {
  if (!lpcwstrFile) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  ComPtr<IBaseFilter> source;
  HRESULT hr = CreateSourceLocked(lpcwstrFile, source);
  if (FAILED(hr)) {
    DebugTrace("dshow", "RenderFile %s: no source filter takes it: 0x%08X", Utf16ToUtf8(lpcwstrFile).c_str(),
               static_cast<unsigned>(hr));
    return hr;
  }
  hr = AddFilterLocked(source.Get(), lpcwstrFile);
  if (FAILED(hr)) return hr;
  hr = CIntelligentConnect(FiltersLocked()).RenderSource(source.Get());

  // Only this result takes the source out again. With any other, partial successes included, it
  // stays in the graph with the connections made so far.
  if (hr == VFW_E_CANNOT_RENDER) {
    DebugTrace("dshow", "RenderFile %s: no chain of the graph's filters takes the source's output",
               Utf16ToUtf8(lpcwstrFile).c_str());
    RemoveFilterLocked(source.Get());
  }
  return hr;
}

std::vector<IBaseFilter*> CFilterGraph::FiltersDownstreamFirstLocked() {
  // Distance of each filter from the end of its chain: renderers 0.
  std::map<IBaseFilter*, int> distance;
  std::function<int(IBaseFilter*, int)> measure = [&](IBaseFilter* filter, int depth) {
    // Each filter is measured once, so chains that share a filter do not walk the rest again.
    if (auto it = distance.find(filter); it != distance.end()) return it->second;
    int d = 0;
    // The map is filled only after the outputs are measured and so cannot stop a loop of
    // connections. The depth limit does: a chain without a loop has no more steps than the graph
    // has filters.
    if (depth <= static_cast<int>(m_filters.size()))
      for (const ComPtr<IPin>& out : PinsOf(filter, PINDIR_OUTPUT))
        if (ComPtr<IPin> peer = PeerOf(out.Get()))
          if (ComPtr<IBaseFilter> next = OwnerOf(peer.Get())) d = std::max(d, 1 + measure(next.Get(), depth + 1));
    distance[filter] = d;
    return d;
  };
  std::vector<IBaseFilter*> order;
  for (const Member& member : m_filters) {
    measure(member.filter.Get(), 0);
    order.push_back(member.filter.Get());
  }
  // For source, parser and renderer in a row the distances are 2, 1 and 0, which gives renderer,
  // parser, source. Filters at equal distance keep the order in which they were added.
  std::stable_sort(order.begin(), order.end(),
                   [&](IBaseFilter* a, IBaseFilter* b) { return distance[a] < distance[b]; });
  return order;
}

HRESULT CFilterGraph::ChangeStateLocked(FILTER_STATE target) {
  std::vector<IBaseFilter*> order = FiltersDownstreamFirstLocked();
  if (target == State_Stopped) {
    // Sources first: each Stop joins the threads that feed the filters after it.
    HRESULT result = S_OK;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      HRESULT hr = (*it)->Stop();
      // The first failure is remembered, but the remaining filters are still stopped and the graph
      // counts as stopped.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    m_state = State_Stopped;
    m_events.End();
    return result;
  }

  if (m_state == State_Stopped) {
    LONG renderers = 0;
    for (IBaseFilter* filter : order)
      if (IsRenderer(filter)) ++renderers;
    // Comes before any filter starts, because a short stream may report EC_COMPLETE while the
    // others are still starting, and the queue refuses it outside a run. Going from paused to
    // running skips this and keeps the run's counts.
    m_events.Begin(renderers);
  }
  // Receivers start before the filters that feed them, so that no sample reaches a filter that is
  // still stopped.
  for (IBaseFilter* filter : order) {
    HRESULT hr = target == State_Running ? filter->Run(0) : filter->Pause();
    if (FAILED(hr)) {
      // Rolls every filter back to stopped, those already started included, and ends the run in
      // the event queue. The caller gets the error of the failed start, not the result of the
      // stop.
      ChangeStateLocked(State_Stopped);
      return hr;
    }
  }
  m_state = target;
  if (target == State_Running) m_events.Running();
  return S_OK;
}

HRESULT CFilterGraph::Run() {
  std::lock_guard guard(m_graphLock);
  if (m_state == State_Running) return S_FALSE;
  return ChangeStateLocked(State_Running);
}

HRESULT CFilterGraph::Pause() {
  std::lock_guard guard(m_graphLock);
  return ChangeStateLocked(State_Paused);
}

HRESULT CFilterGraph::Stop() {
  std::lock_guard guard(m_graphLock);
  return ChangeStateLocked(State_Stopped);
}

HRESULT CFilterGraph::GetState(LONG, OAFilterState* pfs) {
  if (!pfs) return E_POINTER;
  // The time-out is not used: the lock waits until a state change in progress is over, so the
  // state told is a settled one.
  std::lock_guard guard(m_graphLock);
  *pfs = m_state.load();
  return S_OK;
}

HRESULT CFilterGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
  return m_events.Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CFilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
  return m_events.WaitForCompletion(msTimeout, pEvCode);
}

HRESULT CFilterGraph::GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) {
  return m_events.GetEvent(lEventCode, lParam1, lParam2, msTimeout);
}

// The queue stores the two parameters as plain values and acquires nothing for them, so there is
// nothing to free.
HRESULT CFilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) { return S_OK; }

std::vector<ComPtr<IMediaSeeking>> CFilterGraph::StreamsLocked() const {
  // A stream is told by the output pin that produces it; the pins that pass
  // it on downstream answer no IMediaSeeking of their own.
  std::vector<ComPtr<IMediaSeeking>> streams;
  for (const Member& member : m_filters)
    for (const ComPtr<IPin>& pin : PinsOf(member.filter.Get(), PINDIR_OUTPUT)) {
      ComPtr<IMediaSeeking> seeking;
      // Unconnected output pins are left out, so a stream that nobody renders affects neither
      // duration nor position.
      if (PeerOf(pin.Get()) && SUCCEEDED(pin.As(seeking)) && seeking) streams.push_back(std::move(seeking));
    }
  return streams;
}

HRESULT CFilterGraph::GetDuration(LONGLONG* pDuration) {
  if (!pDuration) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  // With streams of 50 and 70 units the answer is 70; streams that cannot tell are passed over.
  return AskStreams(StreamsLocked(), &IMediaSeeking::GetDuration, *pDuration,
                    [](LONGLONG told, LONGLONG best) { return told > best; });
}

HRESULT CFilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
  if (!pCurrent) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  return AskStreams(StreamsLocked(), &IMediaSeeking::GetCurrentPosition, *pCurrent,
                    [](LONGLONG told, LONGLONG best) { return told < best; });
}
