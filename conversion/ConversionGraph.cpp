// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/ConversionGraph.h"

#include <string>

#include "conversion/FailureClass.h"
#include "conversion/GraphRun.h"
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

bool ParseClass(const char* text, CLSID& clsid) {
  return UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>(text)), &clsid) == RPC_S_OK;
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
                       const CCodecEntry& codec, const CCodecFormat& format, CConversionControl* control,
                       ConversionFailure* failure, TargetCommit commit) {
  ConversionFailure ignored = ConversionFailure::kNone;
  ConversionFailure& why = failure ? *failure : ignored;
  why = ConversionFailure::kOther;
  if (control && control->StopRequested()) {
    why = ConversionFailure::kStopped;
    return 0;
  }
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
    // The File Writer overwrites unless told otherwise.
    ComPtr<IFileSinkFilter2> modes;
    if (commit == TargetCommit::kNew && (FAILED(fileWriter.As(modes)) || !modes || FAILED(modes->SetMode(0)))) return 0;
  }

  const std::u16string sourceName = Utf8ToUtf16(source);
  if (HRESULT hr = graph->RenderFile(sourceName.c_str(), nullptr); FAILED(hr)) {
    why = SourceFailure(hr);
    return 0;
  }
  CopySourceTags(*graph.Get(), sourceName.c_str(), *wavDest.Get());

  // A format that no pin took is caught by the check below, as is one taken
  // and then not delivered.
  static_cast<void>(ApplyOutputFormat(format.MediaType(), codecFilter.Get()));
  // Only a chain through the codec in that format makes a conversion; any
  // other would copy the source's own samples to the target.
  if (!CodecDeliversFormat(*codecFilter.Get(), *format.MediaType())) return 0;

  const GraphEnd end = RunToEnd(*graph.Get(), control);
  if (end.eventCode == EC_USERABORT) why = ConversionFailure::kStopped;
  if (end.eventCode == EC_ERRORABORT) why = RunFailure(end.failure);
  // A run that completed has written its file; only the target, as named,
  // holding the chosen format, is a conversion.
  if (end.eventCode != EC_COMPLETE || !FileHoldsFormat(target, *format.MediaType())) return 0;
  why = ConversionFailure::kNone;
  return 1;
}
