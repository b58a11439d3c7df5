#include "conversion/ConversionGraph.h"

#include <string>

#include "conversion/OutputStreamConfigs.h"
#include "platform/com/com_registry.h"
#include "platform/win32/win32_guid.h"
#include "platform/win32/win32_text.h"

namespace {

// The filters the engine creates by class identifier, kept as text.
constexpr const char* kWaveParserClass = "D51BD5A1-7548-11CF-A520-0080C77EF58A";
constexpr const char* kWavDestClass = "3C78B8E2-6C4D-11D1-ADE2-0000F8754B99";

// The wait polls in slices, so that a stuck graph still lets the loop look
// at the event code now and then.
constexpr LONG kWaitSliceMilliseconds = 1000;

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
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress())))
    return nullptr;
  return filter;
}

bool IsEndOfRun(LONG eventCode) {
  return eventCode == EC_COMPLETE || eventCode == EC_ERRORABORT || eventCode == EC_USERABORT;
}

// Waits for the run to end. EC_ERRORABORT and EC_USERABORT end it as well as
// EC_COMPLETE, and so does a wait that fails other than by timing out (the
// graph is no longer running), since the run would never complete then.
LONG WaitForEnd(IMediaEvent& events) {
  LONG eventCode = 0;
  while (!IsEndOfRun(eventCode)) {
    eventCode = 0;
    HRESULT hr = events.WaitForCompletion(kWaitSliceMilliseconds, &eventCode);
    if (FAILED(hr) && hr != E_ABORT) break;
  }
  return eventCode;
}

}  // namespace

int ApplyOutputFormat(AM_MEDIA_TYPE* mediaType, IBaseFilter* codecFilter) {
  bool accepted = false;
  ForEachOutputStreamConfig(*codecFilter, [&](IAMStreamConfig& config) {
    if (SUCCEEDED(config.SetFormat(mediaType))) accepted = true;
  });
  return accepted ? 1 : 0;
}

int RunConversionGraph(CCodecCatalogue& catalogue, const std::string& source, const std::string& target,
                       const CCodecEntry& codec, const CCodecFormat& format) {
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
  if (FAILED(codec.Moniker()->BindToObject(nullptr, nullptr, IID_IBaseFilter, codecFilter.ReleaseAndGetVoidAddress())) ||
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

  if (FAILED(graph->RenderFile(Utf8ToUtf16(source).c_str(), nullptr))) return 0;

  ApplyOutputFormat(format.MediaType(), codecFilter.Get());

  ComPtr<IMediaControl> control;
  if (FAILED(graph.As(control)) || !control) return 0;
  if (FAILED(control->Run())) {
    control->Stop();
    return 0;
  }

  ComPtr<IMediaEvent> events;
  if (FAILED(graph.As(events)) || !events) {
    control->Stop();
    return 0;
  }
  LONG eventCode = WaitForEnd(*events.Get());
  control->Stop();
  return eventCode == EC_COMPLETE ? 1 : 0;
}
