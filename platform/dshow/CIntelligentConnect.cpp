// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CIntelligentConnect.h"

#include "platform/dshow/FilterPins.h"

#include <algorithm>

// Searches depth-first, by really connecting pins and undoing them again, for the chain to render
// an output pin through. RenderPin and RenderSource both go through RenderNew, which records in
// m_existing the outputs connected beforehand, and then RenderOutput and RenderFilterOutputs call
// each other one filter further downstream at a time. Each trial is counted, captured if it beats
// the best so far, and torn down; the winner is connected again at the end.
CIntelligentConnect::CIntelligentConnect(std::vector<ComPtr<IBaseFilter>> filters) : m_filters(std::move(filters)) {}

HRESULT CIntelligentConnect::RenderPin(IPin* out) {
  Result result = RenderNew(out);
  if (result.filters == 0) return VFW_E_CANNOT_RENDER;
  return result.partial ? VFW_S_PARTIAL_RENDER : S_OK;
}

// With two outputs, one already connected and one that finds no taker, rendered is 1 and partial
// is true, so the result is VFW_S_PARTIAL_RENDER.
HRESULT CIntelligentConnect::RenderSource(IBaseFilter* source) {
  std::vector<ComPtr<IPin>> outputs = PinsOf(source, PINDIR_OUTPUT);
  int rendered = 0;
  bool partial = false;
  for (const ComPtr<IPin>& out : outputs) {
    if (PeerOf(out.Get())) {
      ++rendered;
      continue;
    }
    Result result = RenderNew(out.Get());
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

CIntelligentConnect::Result CIntelligentConnect::RenderNew(IPin* out) {
  // The snapshot must precede the first trial connection, or CaptureChain and DisconnectChain
  // could not tell trial links from the user's own. It holds raw pointers, so it is dropped when
  // the render ends.
  m_existing = ConnectedOutputs();
  Result result = RenderOutput(out);
  m_existing.clear();
  return result;
}

bool CIntelligentConnect::IsExisting(IPin* out) const {
  return std::find(m_existing.begin(), m_existing.end(), out) != m_existing.end();
}

// Walks upstream from the owner of `out` through connected inputs. Filters are compared by their
// IUnknown, the one interface pointer COM guarantees to be the same for one object; `seen` ends
// the walk when paths meet again or loop.
bool CIntelligentConnect::Feeds(IBaseFilter* filter, IPin* out) {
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

int CIntelligentConnect::CountChain(IPin* out, int depth) {
  ComPtr<IPin> peer = PeerOf(out);
  // The depth bound stops at a loop that was connected by hand.
  if (!peer || depth > static_cast<int>(m_filters.size())) return 0;
  int count = 1;
  if (ComPtr<IBaseFilter> next = OwnerOf(peer.Get()))
    for (const ComPtr<IPin>& pin : PinsOf(next.Get(), PINDIR_OUTPUT)) count += CountChain(pin.Get(), depth + 1);
  return count;
}

// Stores links upstream first, since a transform's output pin accepts no type until its input is
// connected. The agreed media type is kept so that the replay asks for the same one.
void CIntelligentConnect::CaptureChain(IPin* out, std::vector<Link>& chain) {
  ComPtr<IPin> peer = PeerOf(out);
  if (!peer || IsExisting(out)) return;
  Link link{ComPtr<IPin>(out), peer, CMediaType()};
  out->ConnectionMediaType(&link.type);
  chain.push_back(std::move(link));
  if (ComPtr<IBaseFilter> next = OwnerOf(peer.Get()))
    for (const ComPtr<IPin>& pin : PinsOf(next.Get(), PINDIR_OUTPUT)) CaptureChain(pin.Get(), chain);
}

// Recurses before breaking its own link, because the way downstream is found through the peer.
void CIntelligentConnect::DisconnectChain(IPin* out) {
  ComPtr<IPin> peer = PeerOf(out);
  if (!peer || IsExisting(out)) return;
  if (ComPtr<IBaseFilter> next = OwnerOf(peer.Get()))
    for (const ComPtr<IPin>& pin : PinsOf(next.Get(), PINDIR_OUTPUT)) DisconnectChain(pin.Get());
  out->Disconnect();
  peer->Disconnect();
}

// Counts this filter plus what lies below its outputs. If one output leads through two filters and
// another finds none, the result is {3, true}; if none leads anywhere it is {}, a dead end.
CIntelligentConnect::Result CIntelligentConnect::RenderFilterOutputs(IBaseFilter* filter) {
  std::vector<ComPtr<IPin>> outputs = PinsOf(filter, PINDIR_OUTPUT);
  if (outputs.empty()) return {1, false};
  Result result;
  bool anyFailed = false;
  for (const ComPtr<IPin>& out : outputs) {
    // A connection made before this render is a finished chain of its own.
    Result down = IsExisting(out.Get()) ? Result{CountChain(out.Get(), 0), false} : RenderOutput(out.Get());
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

CIntelligentConnect::Result CIntelligentConnect::RenderOutput(IPin* out) {
  if (PeerOf(out)) return {};
  Result best;
  std::vector<Link> bestChain;
  for (const ComPtr<IBaseFilter>& candidate : m_filters) {
    IBaseFilter* filter = candidate.Get();
    // The pin's own filter, or one that feeds it, would close a loop.
    if (Feeds(filter, out)) continue;
    for (const ComPtr<IPin>& in : PinsOf(filter, PINDIR_INPUT)) {
      if (PeerOf(in.Get())) continue;
      if (FAILED(out->Connect(in.Get(), nullptr))) continue;
      Result down = RenderFilterOutputs(filter);
      // Strictly greater, so the earlier candidate wins a tie and a dead end with 0 filters is
      // never captured.
      if (down.filters > best.filters) {
        best = down;
        bestChain.clear();
        CaptureChain(out, bestChain);
      }
      // Undone even for the best chain so far, so that the next candidate finds the same free
      // pins.
      DisconnectChain(out);
    }
  }
  for (Link& link : bestChain) link.out->Connect(link.in.Get(), &link.type);
  return best;
}

std::vector<IPin*> CIntelligentConnect::ConnectedOutputs() {
  std::vector<IPin*> connected;
  for (const ComPtr<IBaseFilter>& filter : m_filters)
    for (const ComPtr<IPin>& pin : PinsOf(filter.Get(), PINDIR_OUTPUT))
      if (PeerOf(pin.Get())) connected.push_back(pin.Get());  // the filter holds the pin
  return connected;
}
