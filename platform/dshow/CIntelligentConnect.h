// SPDX-License-Identifier: GPL-3.0-or-later
// Intelligent connect: connects an output pin through the filters already
// in a graph.
//
// It tries each unconnected input pin, filters taken in the order they were
// added, follows every connection it makes by rendering that filter's
// outputs the same way, and a filter without output pins ends a chain. Of
// the complete chains it finds it keeps the one that passes through the most
// filters (the first such on a tie), so a graph holding a compressor,
// WavDest and the File Writer routes decoded audio through all three rather
// than straight into WavDest, which would take the PCM as well. A filter
// whose outputs all end nowhere is a dead end and is not used. Connections
// that existed before a render are finished chains of their own: they are
// neither explored nor broken.
//
// One object serves one render, made by the Filter Graph Manager while it
// holds its graph lock on the application's thread; it connects and
// disconnects pins and takes no lock of its own.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/media_type.h"

#include <vector>

class CIntelligentConnect {
 public:
  // `filters`: the graph's filters in the order they were added.
  explicit CIntelligentConnect(std::vector<ComPtr<IBaseFilter>> filters);

  // Renders the unconnected output pin `out`: S_OK, VFW_S_PARTIAL_RENDER
  // when some output downstream found no taker, VFW_E_CANNOT_RENDER when no
  // chain was found (nothing is then connected).
  HRESULT RenderPin(IPin* out);
  // Renders every unconnected output of `source`, counting a connected one
  // as rendered: VFW_E_CANNOT_RENDER when none is, VFW_S_PARTIAL_RENDER when
  // some is not.
  HRESULT RenderSource(IBaseFilter* source);

 private:
  struct Link {
    ComPtr<IPin> out;
    ComPtr<IPin> in;
    CMediaType type;
  };
  // What rendering an output pin achieved.
  struct Result {
    int filters = 0;       // filters the kept chain passes through; 0: none
    bool partial = false;  // some output downstream found no taker
  };

  Result RenderNew(IPin* out);
  Result RenderOutput(IPin* out);
  Result RenderFilterOutputs(IBaseFilter* filter);
  bool Feeds(IBaseFilter* filter, IPin* out);
  std::vector<IPin*> ConnectedOutputs();
  bool IsExisting(IPin* out) const;
  int CountChain(IPin* out, int depth);
  void CaptureChain(IPin* out, std::vector<Link>& chain);
  void DisconnectChain(IPin* out);

  std::vector<ComPtr<IBaseFilter>> m_filters;
  // While a render runs: the output pins that were connected before it.
  std::vector<IPin*> m_existing;
};
