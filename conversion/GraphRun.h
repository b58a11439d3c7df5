// SPDX-License-Identifier: GPL-3.0-or-later
// What every conversion graph does the same way: creating its filters,
// holding the graph in the catalogue's graph-in-use slot, and running it to
// its end under a CConversionControl, with the cause of an abort.
//
// On the caller's thread, with COM initialised; RunToEnd blocks it until
// the graph has ended.
#pragma once

#include "conversion/CCodecCatalogue.h"
#include "conversion/CConversionControl.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"

// A filter of the class, null when it cannot be created.
ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid);

// Holds the graph in the catalogue's graph-in-use slot, cleared on every
// way out.
class GraphInUse {
 public:
  GraphInUse(CCodecCatalogue& catalogue, ComPtr<IGraphBuilder> graph) : m_catalogue(catalogue) {
    m_catalogue.SetGraphInUse(std::move(graph));
  }
  ~GraphInUse() { m_catalogue.ClearGraphInUse(); }
  GraphInUse(const GraphInUse&) = delete;
  GraphInUse& operator=(const GraphInUse&) = delete;

 private:
  CCodecCatalogue& m_catalogue;
};

struct GraphEnd {
  LONG eventCode = 0;      // EC_COMPLETE, EC_ERRORABORT, EC_USERABORT, or 0 when it did not run
  HRESULT failure = S_OK;  // the first EC_ERRORABORT's, or Run's failure
};

// Runs the rendered graph and waits for its end, reporting progress to
// `control` and ending at once when it is stopped; the graph is stopped
// again before this returns.
GraphEnd RunToEnd(IGraphBuilder& graph, CConversionControl* control);
