// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/ConversionGraph.h"

#include <algorithm>
#include <string>

#include "conversion/OutputFormatCheck.h"
#include "conversion/OutputStreamConfigs.h"
#include "conversion/SourceTags.h"
#include "platform/com/com_registry.h"
#include "platform/win32/win32_guid.h"
#include "platform/win32/win32_text.h"

namespace {

// The filters the engine creates by class identifier, kept as text.
constexpr const char* kWaveParserClass = "D51BD5A1-7548-11CF-A520-0080C77EF58A";
constexpr const char* kWavDestClass = "3C78B8E2-6C4D-11D1-ADE2-0000F8754B99";

// The wait polls in slices, so that a stuck graph still lets the loop look
// at the event code now and then; a run that reports its progress looks
// more often.
constexpr LONG kWaitSliceMilliseconds = 1000;
constexpr LONG kProgressSliceMilliseconds = 100;

bool ParseClass(const char* text, CLSID& clsid) {
  return UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>(text)), &clsid) == RPC_S_OK;
}

// Clears the catalogue's graph-in-use slot on every way out.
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

ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid) {
  ComPtr<IBaseFilter> filter;
  if (FAILED(
          CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress())))
    return nullptr;
  return filter;
}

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

int ApplyOutputFormat(AM_MEDIA_TYPE* mediaType, IBaseFilter* codecFilter) {
  bool accepted = false;
  ForEachOutputStreamConfig(*codecFilter, [&](IAMStreamConfig& config) {
    if (SUCCEEDED(config.SetFormat(mediaType))) accepted = true;
  });
  return accepted ? 1 : 0;
}

int RunConversionGraph(CCodecCatalogue& catalogue, const std::string& source, const std::string& target,
                       const CCodecEntry& codec, const CCodecFormat& format, CConversionControl* control) {
  if (control && control->StopRequested()) return 0;
  CLSID waveParserClass{};
  CLSID wavDestClass{};
  if (!ParseClass(kWaveParserClass, waveParserClass) || !ParseClass(kWavDestClass, wavDestClass)) return 0;

  ComPtr<IGraphBuilder> graph;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              graph.ReleaseAndGetVoidAddress())) ||
      !graph)
    return 0;
  GraphInUse slot(catalogue, graph);

  // The order matters: intelligent connect tries the filters in the order
  // they were added.
  ComPtr<IBaseFilter> wavDest = CreateFilter(wavDestClass);
  if (!wavDest) return 0;
  graph->AddFilter(wavDest.Get(), u"WavDest");

  ComPtr<IBaseFilter> codecFilter;
  if (FAILED(
          codec.Moniker()->BindToObject(nullptr, nullptr, IID_IBaseFilter, codecFilter.ReleaseAndGetVoidAddress())) ||
      !codecFilter)
    return 0;
  graph->AddFilter(codecFilter.Get(), u"ACM Codec");

  ComPtr<IBaseFilter> parser = CreateFilter(waveParserClass);
  if (!parser) return 0;
  graph->AddFilter(parser.Get(), u"Parser");

  ComPtr<IBaseFilter> fileWriter = CreateFilter(CLSID_FileWriter);
  if (!fileWriter) return 0;
  graph->AddFilter(fileWriter.Get(), u"File Writer");

  {
    ComPtr<IFileSinkFilter> sink;
    if (FAILED(fileWriter.As(sink)) || !sink) return 0;
    sink->SetFileName(Utf8ToUtf16(target).c_str(), nullptr);
  }

  const std::u16string sourceName = Utf8ToUtf16(source);
  if (FAILED(graph->RenderFile(sourceName.c_str(), nullptr))) return 0;
  CopySourceTags(*graph.Get(), sourceName.c_str(), *wavDest.Get());

  ApplyOutputFormat(format.MediaType(), codecFilter.Get());
  // Only a chain through the codec in that format makes a conversion; any
  // other would copy the source's own samples to the target.
  if (!CodecDeliversFormat(*codecFilter.Get(), *format.MediaType())) return 0;

  ComPtr<IMediaControl> mediaControl;
  if (FAILED(graph.As(mediaControl)) || !mediaControl) return 0;
  if (FAILED(mediaControl->Run())) {
    mediaControl->Stop();
    return 0;
  }

  ComPtr<IMediaEvent> events;
  if (FAILED(graph.As(events)) || !events) {
    mediaControl->Stop();
    return 0;
  }
  LONG eventCode = 0;
  {
    // Attached only once running: starting the run drops the events that
    // came before it, a stop among them.
    AttachedRun run(control, *graph.Get());
    if (run.MayGoOn()) eventCode = WaitForEnd(*graph.Get(), *events.Get(), control);
  }
  mediaControl->Stop();
  // A run that completed has written its file; only the target, as named,
  // holding the chosen format, is a conversion.
  return eventCode == EC_COMPLETE && FileHoldsFormat(target, *format.MediaType()) ? 1 : 0;
}
