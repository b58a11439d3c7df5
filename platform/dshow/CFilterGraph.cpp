#include "platform/dshow/CFilterGraph.h"

#include "platform/com/com_registry.h"
#include "platform/dshow/CWaveLayout.h"
#include "platform/win32/win32_sync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

namespace {

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IPin>> pins;
  ComPtr<IEnumPins> pinEnum;
  if (FAILED(filter->EnumPins(pinEnum.ReleaseAndGetAddressOf())) || !pinEnum) return pins;
  for (;;) {
    ComPtr<IPin> pin;
    ULONG fetched = 0;
    if (pinEnum->Next(1, pin.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched != 1) break;
    PIN_DIRECTION pinDirection;
    if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction) pins.push_back(pin);
  }
  return pins;
}

ComPtr<IPin> PeerOf(IPin* pin) {
  ComPtr<IPin> peer;
  if (FAILED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf()))) return nullptr;
  return peer;
}

ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  return ComPtr<IBaseFilter>::Attach(info.pFilter);
}

ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  object->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddress());
  return identity;
}

bool IsRenderer(IBaseFilter* filter) {
  if (!PinsOf(filter, PINDIR_OUTPUT).empty()) return false;
  for (const ComPtr<IPin>& pin : PinsOf(filter, PINDIR_INPUT))
    if (PeerOf(pin.Get())) return true;
  return false;
}

}  // namespace

CFilterGraph::CFilterGraph() = default;

CFilterGraph::~CFilterGraph() {
  std::lock_guard guard(m_graphLock);
  ChangeStateLocked(State_Stopped);
  for (const Member& member : m_filters)
    for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT})
      for (const ComPtr<IPin>& pin : PinsOf(member.filter.Get(), direction)) pin->Disconnect();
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
  ComPtr<IUnknown> identity = IdentityOf(pFilter);
  for (const Member& member : m_filters)
    if (IdentityOf(member.filter.Get()) == identity) return E_INVALIDARG;

  auto taken = [&](const std::u16string& name) {
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const Member& m) { return m.name == name; });
  };
  std::u16string base = pName ? std::u16string(pName) : std::u16string();
  if (base.size() > MAX_FILTER_NAME - 6) base.resize(MAX_FILTER_NAME - 6);
  std::u16string name = base;
  bool renamed = false;
  for (int n = 1; name.empty() || taken(name); ++n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", n);
    name = base + (base.empty() ? u"" : u" ");
    for (const char* d = digits; *d; ++d) name += static_cast<char16_t>(*d);
    renamed = !base.empty();
  }
  HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
  if (FAILED(hr)) return hr;
  m_filters.push_back({ComPtr<IBaseFilter>(pFilter), name});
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
      if (ComPtr<IPin> peer = PeerOf(pin.Get())) peer->Disconnect();
      pin->Disconnect();
    }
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
  ComPtr<IPin> out(direction == PINDIR_OUTPUT ? ppin : peer.Get());
  ComPtr<IPin> in(direction == PINDIR_OUTPUT ? peer.Get() : ppin);
  out->Disconnect();
  in->Disconnect();
  return out->Connect(in.Get(), nullptr);
}

HRESULT CFilterGraph::Disconnect(IPin* ppin) {
  if (!ppin) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  return ppin->Disconnect();
}

bool CFilterGraph::IsExistingLocked(IPin* out) const {
  return std::find(m_existing.begin(), m_existing.end(), out) != m_existing.end();
}

bool CFilterGraph::FeedsLocked(IBaseFilter* filter, IPin* out) {
  ComPtr<IUnknown> target = IdentityOf(filter);
  std::vector<ComPtr<IBaseFilter>> pending;
  std::vector<ComPtr<IUnknown>> seen;
  if (ComPtr<IBaseFilter> owner = OwnerOf(out)) pending.push_back(owner);
  while (!pending.empty()) {
    ComPtr<IBaseFilter> current = std::move(pending.back());
    pending.pop_back();
    ComPtr<IUnknown> identity = IdentityOf(current.Get());
    if (identity == target) return true;
    if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
    seen.push_back(identity);
    for (const ComPtr<IPin>& in : PinsOf(current.Get(), PINDIR_INPUT))
      if (ComPtr<IPin> peer = PeerOf(in.Get()))
        if (ComPtr<IBaseFilter> upstream = OwnerOf(peer.Get())) pending.push_back(upstream);
  }
  return false;
}

int CFilterGraph::CountChainLocked(IPin* out, int depth) {
  ComPtr<IPin> peer = PeerOf(out);
  // The depth bound stops at a loop that was connected by hand.
  if (!peer || depth > static_cast<int>(m_filters.size())) return 0;
  int count = 1;
  if (ComPtr<IBaseFilter> next = OwnerOf(peer.Get()))
    for (const ComPtr<IPin>& pin : PinsOf(next.Get(), PINDIR_OUTPUT)) count += CountChainLocked(pin.Get(), depth + 1);
  return count;
}

void CFilterGraph::CaptureChainLocked(IPin* out, std::vector<Link>& chain) {
  ComPtr<IPin> peer = PeerOf(out);
  if (!peer || IsExistingLocked(out)) return;
  Link link{ComPtr<IPin>(out), peer, CMediaType()};
  out->ConnectionMediaType(&link.type);
  chain.push_back(std::move(link));
  if (ComPtr<IBaseFilter> next = OwnerOf(peer.Get()))
    for (const ComPtr<IPin>& pin : PinsOf(next.Get(), PINDIR_OUTPUT)) CaptureChainLocked(pin.Get(), chain);
}

void CFilterGraph::DisconnectChainLocked(IPin* out) {
  ComPtr<IPin> peer = PeerOf(out);
  if (!peer || IsExistingLocked(out)) return;
  if (ComPtr<IBaseFilter> next = OwnerOf(peer.Get()))
    for (const ComPtr<IPin>& pin : PinsOf(next.Get(), PINDIR_OUTPUT)) DisconnectChainLocked(pin.Get());
  out->Disconnect();
  peer->Disconnect();
}

CFilterGraph::RenderResult CFilterGraph::RenderFilterOutputsLocked(IBaseFilter* filter) {
  std::vector<ComPtr<IPin>> outputs = PinsOf(filter, PINDIR_OUTPUT);
  if (outputs.empty()) return {1, false};
  RenderResult result;
  bool anyFailed = false;
  for (const ComPtr<IPin>& out : outputs) {
    // A connection made before this render is a finished chain of its own.
    RenderResult down = IsExistingLocked(out.Get()) ? RenderResult{CountChainLocked(out.Get(), 0), false}
                                                    : RenderOutputLocked(out.Get());
    if (down.filters == 0) {
      anyFailed = true;
      continue;
    }
    result.filters += down.filters;
    result.partial = result.partial || down.partial;
  }
  if (result.filters == 0) return {};
  result.filters += 1;
  result.partial = result.partial || anyFailed;
  return result;
}

CFilterGraph::RenderResult CFilterGraph::RenderOutputLocked(IPin* out) {
  if (PeerOf(out)) return {};
  RenderResult best;
  std::vector<Link> bestChain;
  std::vector<Member> candidates = m_filters;
  for (const Member& candidate : candidates) {
    IBaseFilter* filter = candidate.filter.Get();
    // The pin's own filter, or one that feeds it, would close a loop.
    if (FeedsLocked(filter, out)) continue;
    for (const ComPtr<IPin>& in : PinsOf(filter, PINDIR_INPUT)) {
      if (PeerOf(in.Get())) continue;
      if (FAILED(out->Connect(in.Get(), nullptr))) continue;
      RenderResult down = RenderFilterOutputsLocked(filter);
      if (down.filters > best.filters) {
        best = down;
        bestChain.clear();
        CaptureChainLocked(out, bestChain);
      }
      DisconnectChainLocked(out);
    }
  }
  for (Link& link : bestChain) link.out->Connect(link.in.Get(), &link.type);
  return best;
}

std::vector<IPin*> CFilterGraph::ConnectedOutputsLocked() {
  std::vector<IPin*> connected;
  for (const Member& member : m_filters)
    for (const ComPtr<IPin>& pin : PinsOf(member.filter.Get(), PINDIR_OUTPUT))
      if (PeerOf(pin.Get())) connected.push_back(pin.Get());  // the filter holds the pin
  return connected;
}

CFilterGraph::RenderResult CFilterGraph::RenderPinLocked(IPin* out) {
  m_existing = ConnectedOutputsLocked();
  RenderResult result = RenderOutputLocked(out);
  m_existing.clear();
  return result;
}

HRESULT CFilterGraph::Render(IPin* ppinOut) {
  if (!ppinOut) return E_POINTER;
  std::lock_guard guard(m_graphLock);
  if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION direction;
  if (FAILED(ppinOut->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  if (PeerOf(ppinOut)) return VFW_E_ALREADY_CONNECTED;
  RenderResult result = RenderPinLocked(ppinOut);
  if (result.filters == 0) return VFW_E_CANNOT_RENDER;
  return result.partial ? VFW_S_PARTIAL_RENDER : S_OK;
}

HRESULT CFilterGraph::RenderSourceLocked(IBaseFilter* source) {
  std::vector<ComPtr<IPin>> outputs = PinsOf(source, PINDIR_OUTPUT);
  int rendered = 0;
  bool partial = false;
  for (const ComPtr<IPin>& out : outputs) {
    if (PeerOf(out.Get())) {
      ++rendered;
      continue;
    }
    RenderResult result = RenderPinLocked(out.Get());
    if (result.filters == 0) {
      partial = true;
      continue;
    }
    ++rendered;
    partial = partial || result.partial;
  }
  if (rendered == 0) return VFW_E_CANNOT_RENDER;
  return partial ? VFW_S_PARTIAL_RENDER : S_OK;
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
  if (FAILED(hr)) return hr;
  for (const ComPtr<IPin>& out : PinsOf(fileSource.Get(), PINDIR_OUTPUT)) {
    ComPtr<IAsyncReader> reader;
    CWaveLayout layout;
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
  if (FAILED(hr)) return hr;
  hr = AddFilterLocked(source.Get(), lpcwstrFile);
  if (FAILED(hr)) return hr;
  hr = RenderSourceLocked(source.Get());

  if (hr == VFW_E_CANNOT_RENDER) RemoveFilterLocked(source.Get());
  return hr;
}

std::vector<IBaseFilter*> CFilterGraph::FiltersDownstreamFirstLocked() {
  // Distance of each filter from the end of its chain: renderers 0.
  std::map<IBaseFilter*, int> distance;
  std::function<int(IBaseFilter*, int)> measure = [&](IBaseFilter* filter, int depth) {
    if (auto it = distance.find(filter); it != distance.end()) return it->second;
    int d = 0;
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
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    m_state = State_Stopped;
    std::lock_guard events(m_eventLock);
    m_running = false;
    m_eventSignal.notify_all();
    return result;
  }

  if (m_state == State_Stopped) {
    LONG renderers = 0;
    for (IBaseFilter* filter : order)
      if (IsRenderer(filter)) ++renderers;
    std::lock_guard events(m_eventLock);
    m_events.clear();
    m_renderers = renderers;
    m_completed = 0;
    m_endCode = 0;
    m_running = true;
  }
  for (IBaseFilter* filter : order) {
    HRESULT hr = target == State_Running ? filter->Run(0) : filter->Pause();
    if (FAILED(hr)) {
      ChangeStateLocked(State_Stopped);
      return hr;
    }
  }
  m_state = target;
  if (target == State_Running) {
    std::lock_guard events(m_eventLock);
    if (m_renderers == 0 && m_endCode == 0) {
      m_endCode = EC_COMPLETE;
      PostLocked(EC_COMPLETE, S_OK, 0);
    }
  }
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
  std::lock_guard guard(m_graphLock);
  *pfs = m_state.load();
  return S_OK;
}

void CFilterGraph::PostLocked(LONG code, LONG_PTR param1, LONG_PTR param2) {
  m_events.push_back({code, param1, param2});
  m_eventSignal.notify_all();
}

HRESULT CFilterGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
  std::lock_guard events(m_eventLock);
  if (EventCode == EC_COMPLETE) {
    if (!m_running) return S_FALSE;
    if (++m_completed < m_renderers || m_endCode != 0) return S_OK;
    m_endCode = EC_COMPLETE;
    PostLocked(EC_COMPLETE, S_OK, 0);
    return S_OK;
  }
  if ((EventCode == EC_ERRORABORT || EventCode == EC_USERABORT) && m_endCode == 0) m_endCode = EventCode;
  PostLocked(EventCode, EventParam1, EventParam2);
  return S_OK;
}

namespace {

// Waits on `signal` until `done` or the time-out; INFINITE waits for ever.
template <typename Predicate>
bool WaitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, LONG msTimeout, Predicate done) {
  if (static_cast<DWORD>(msTimeout) == INFINITE) {
    signal.wait(lock, done);
    return true;
  }
  return signal.wait_for(lock, std::chrono::milliseconds(std::max<LONG>(msTimeout, 0)), done);
}

}  // namespace

HRESULT CFilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
  if (!pEvCode) return E_POINTER;
  *pEvCode = 0;
  std::unique_lock events(m_eventLock);
  WaitFor(m_eventSignal, events, msTimeout, [&] { return m_endCode != 0 || !m_running; });
  if (m_endCode != 0) {
    *pEvCode = m_endCode;
    return S_OK;
  }
  return m_running ? E_ABORT : VFW_E_WRONG_STATE;
}

HRESULT CFilterGraph::GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) {
  if (!lEventCode || !lParam1 || !lParam2) return E_POINTER;
  std::unique_lock events(m_eventLock);
  if (!WaitFor(m_eventSignal, events, msTimeout, [&] { return !m_events.empty(); })) {
    *lEventCode = 0;
    *lParam1 = *lParam2 = 0;
    return E_ABORT;
  }
  Event event = m_events.front();
  m_events.pop_front();
  *lEventCode = event.code;
  *lParam1 = event.param1;
  *lParam2 = event.param2;
  return S_OK;
}

HRESULT CFilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) { return S_OK; }
