// The Filter Graph Manager (CLSID_FilterGraph).
//
// Intelligent connect. Render(out) connects an output pin through the
// filters already in the graph: it tries each unconnected input pin, filters
// taken in the order they were added, follows every connection it makes by
// rendering that filter's outputs the same way, and a filter without output
// pins ends a chain. Of the complete chains it finds it keeps the one that
// passes through the most filters (the first such on a tie), so a graph
// holding a compressor, WavDest and the File Writer routes decoded audio
// through all three rather than straight into WavDest, which would take the
// PCM as well. A filter whose outputs all end nowhere is a dead end and is
// not used.
//
// RenderFile picks the source: the file source for RIFF/WAVE PCM (whose
// byte stream the WAVE Parser takes), the FFmpeg source
// (CLSID_FfmpegSource) for anything else.
//
// Threads: building, Run, Pause and Stop from the application's thread
// (one at a time); Reconnect from a filter called on that thread, holding
// its own lock (the graph takes none for it); Notify from any thread; WaitForCompletion and GetEvent
// from any thread, blocking only the caller.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/media_type.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class CFilterGraph final : public CUnknown,
                           public IGraphBuilder,
                           public IMediaControl,
                           public IMediaEvent,
                           public IMediaEventSink {
 public:
  CFilterGraph();

  COM_UNKNOWN_METHODS(CFilterGraph, IGraphBuilder, IFilterGraph, IMediaControl, IMediaEvent, IMediaEventSink)

  HRESULT AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
  HRESULT RemoveFilter(IBaseFilter* pFilter) override;
  HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
  HRESULT ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
  HRESULT Reconnect(IPin* ppin) override;
  HRESULT Disconnect(IPin* ppin) override;

  HRESULT Connect(IPin* ppinOut, IPin* ppinIn) override;
  HRESULT Render(IPin* ppinOut) override;
  HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) override;
  HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) override;

  HRESULT Run() override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT GetState(LONG msTimeout, OAFilterState* pfs) override;

  HRESULT GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) override;
  HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
  HRESULT FreeEventParams(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) override;

  HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

 private:
  ~CFilterGraph() override;

  struct Member {
    ComPtr<IBaseFilter> filter;
    std::u16string name;
  };
  struct Link {
    ComPtr<IPin> out;
    ComPtr<IPin> in;
    CMediaType type;
  };
  struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
  };
  // What rendering an output pin achieved.
  struct RenderResult {
    int filters = 0;       // filters the kept chain passes through; 0: none
    bool partial = false;  // some output downstream found no taker
  };

  RenderResult RenderPinLocked(IPin* out);
  RenderResult RenderOutputLocked(IPin* out);
  RenderResult RenderFilterOutputsLocked(IBaseFilter* filter);
  bool FeedsLocked(IBaseFilter* filter, IPin* out);
  std::vector<IPin*> ConnectedOutputsLocked();
  bool IsExistingLocked(IPin* out) const;
  int CountChainLocked(IPin* out, int depth);
  void CaptureChainLocked(IPin* out, std::vector<Link>& chain);
  void DisconnectChainLocked(IPin* out);
  HRESULT CreateSourceLocked(LPCWSTR file, ComPtr<IBaseFilter>& source);
  HRESULT AddFilterLocked(IBaseFilter* pFilter, LPCWSTR pName);
  HRESULT RemoveFilterLocked(IBaseFilter* pFilter);
  HRESULT RenderSourceLocked(IBaseFilter* source);
  std::vector<IBaseFilter*> FiltersDownstreamFirstLocked();
  HRESULT ChangeStateLocked(FILTER_STATE target);
  void PostLocked(LONG code, LONG_PTR param1, LONG_PTR param2);

  // Graph building and state changes.
  std::recursive_mutex m_graphLock;
  std::vector<Member> m_filters;  // in the order added
  // Written under m_graphLock; Reconnect reads it without.
  std::atomic<FILTER_STATE> m_state = State_Stopped;
  // While a render runs: the output pins that were connected before it,
  // whose chains it neither explores nor breaks.
  std::vector<IPin*> m_existing;

  // The event queue, reached from streaming threads.
  std::mutex m_eventLock;
  std::condition_variable m_eventSignal;
  std::deque<Event> m_events;
  LONG m_renderers = 0;      // renderers that must report EC_COMPLETE
  LONG m_completed = 0;      // EC_COMPLETE reports of this run
  LONG m_endCode = 0;        // EC_COMPLETE, EC_ERRORABORT, EC_USERABORT or 0
  bool m_running = false;
};
