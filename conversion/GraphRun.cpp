// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/GraphRun.h"

#include <algorithm>

#include "platform/com/com_registry.h"

namespace {

// The wait polls in slices, so that a stuck graph still lets the loop look
// at the event code now and then; a run that reports its progress looks
// more often.
constexpr LONG kWaitSliceMilliseconds = 1000;
constexpr LONG kProgressSliceMilliseconds = 100;

bool IsEndOfRun(LONG eventCode) {
  return eventCode == EC_COMPLETE || eventCode == EC_ERRORABORT || eventCode == EC_USERABORT;
}

// The share of the source the graph has read, 0 to 1; -1 when the graph
// cannot tell its duration.
double ShareDone(IMediaSeeking& seeking) {
  LONGLONG duration = 0;
  LONGLONG position = 0;
  if (FAILED(seeking.GetDuration(&duration)) || duration <= 0 || FAILED(seeking.GetCurrentPosition(&position)))
    return -1.0;
  return std::clamp(static_cast<double>(position) / static_cast<double>(duration), 0.0, 1.0);
}

// Waits for the run to end. EC_ERRORABORT and EC_USERABORT end it as well as
// EC_COMPLETE, and so does a wait that fails other than by timing out (the
// graph is no longer running), since the run would never complete then.
// Between two slices the progress goes to `control`, when there is one.
LONG WaitForEnd(IGraphBuilder& graph, IMediaEvent& events, CConversionControl* control) {
  ComPtr<IMediaSeeking> seeking;
  if (control) graph.QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress());
  const LONG slice = control ? kProgressSliceMilliseconds : kWaitSliceMilliseconds;
  LONG eventCode = 0;
  while (!IsEndOfRun(eventCode)) {
    eventCode = 0;
    HRESULT hr = events.WaitForCompletion(slice, &eventCode);
    if (FAILED(hr) && hr != E_ABORT) break;
    if (seeking) control->SetProgress(ShareDone(*seeking.Get()));
  }
  return eventCode;
}

// The HRESULT of the first EC_ERRORABORT in the queue.
HRESULT AbortCause(IMediaEvent& events) {
  LONG code = 0;
  LONG_PTR first = 0, second = 0;
  while (events.GetEvent(&code, &first, &second, 0) == S_OK) {
    if (code == EC_ERRORABORT) return static_cast<HRESULT>(first);
  }
  return E_FAIL;
}

// Attaches the running graph to `control` for the length of the wait.
class AttachedRun {
 public:
  AttachedRun(CConversionControl* control, IGraphBuilder& graph) : m_control(control) {
    if (!m_control) return;
    ComPtr<IMediaEventSink> sink;
    m_attached = SUCCEEDED(graph.QueryInterface(IID_IMediaEventSink, sink.ReleaseAndGetVoidAddress())) && sink &&
                 m_control->Attach(std::move(sink));
  }
  ~AttachedRun() {
    if (m_attached) m_control->Detach();
  }
  AttachedRun(const AttachedRun&) = delete;
  AttachedRun& operator=(const AttachedRun&) = delete;

  // False when the run must end at once: a stop came before it could be
  // reached.
  bool MayGoOn() const { return !m_control || m_attached; }

 private:
  CConversionControl* m_control;
  bool m_attached = false;
};

}  // namespace

ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid) {
  ComPtr<IBaseFilter> filter;
  if (FAILED(
          CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress())))
    return nullptr;
  return filter;
}

GraphEnd RunToEnd(IGraphBuilder& graph, CConversionControl* control) {
  GraphEnd end;
  ComPtr<IMediaControl> mediaControl;
  if (FAILED(graph.QueryInterface(IID_IMediaControl, mediaControl.ReleaseAndGetVoidAddress())) || !mediaControl) {
    end.failure = E_NOINTERFACE;
    return end;
  }
  HRESULT hr = mediaControl->Run();
  if (FAILED(hr)) {
    mediaControl->Stop();
    end.failure = hr;
    return end;
  }
  ComPtr<IMediaEvent> events;
  if (FAILED(graph.QueryInterface(IID_IMediaEvent, events.ReleaseAndGetVoidAddress())) || !events) {
    mediaControl->Stop();
    end.failure = E_NOINTERFACE;
    return end;
  }
  {
    // Attached only once running: starting the run drops the events that
    // came before it, a stop among them.
    AttachedRun run(control, graph);
    end.eventCode = run.MayGoOn() ? WaitForEnd(graph, *events.Get(), control) : EC_USERABORT;
  }
  mediaControl->Stop();
  if (end.eventCode == EC_ERRORABORT) end.failure = AbortCause(*events.Get());
  return end;
}
