// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/AudioFileGraph.h"

#include "conversion/FailureClass.h"
#include "conversion/FolderCover.h"
#include "conversion/GraphRun.h"
#include "conversion/SourceTags.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/dshow_uuids.h"
#include "platform/dshow/ffmpeg/audio_file_interfaces.h"
#include "platform/win32/win32_text.h"

// Builds a DirectShow graph that decodes the source into the audio file renderer, runs it to its
// end and reports the outcome. The renderer is added first and the file rendered afterwards, so
// the automatic connection can find it. Tags, setting and options reach the renderer through its
// sink interface once it is connected and before the run starts. The result begins as kOther,
// which every early return without a more specific reason passes on.
AudioFileGraphResult RunAudioFileGraph(CCodecCatalogue& catalogue, const std::string& source, const std::string& target,
                                       const AudioFileSetting& setting, const CAudioFileOptions& options,
                                       CConversionControl* control) {
  AudioFileGraphResult result;
  if (control && control->StopRequested()) {
    result.failure = ConversionFailure::kStopped;
    return result;
  }
  ComPtr<IGraphBuilder> graph;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              graph.ReleaseAndGetVoidAddress())) ||
      !graph)
    return result;
  // Declared after `graph`, so on every return path it is destroyed before this function's own
  // reference to the graph is released.
  GraphInUse slot(catalogue, graph);

  // The order matters: intelligent connect tries the filters in the order
  // they were added, and the renderer takes only PCM.
  ComPtr<IBaseFilter> renderer = CreateFilter(CLSID_FfmpegAudioFileRenderer);
  ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
  ComPtr<IAudioFileSink> sink;
  if (!renderer || !parser || FAILED(renderer.As(sink)) || !sink) return result;
  graph->AddFilter(renderer.Get(), u"Audio File");
  graph->AddFilter(parser.Get(), u"Parser");

  const std::u16string sourceName = Utf8ToUtf16(source);
  if (HRESULT hr = graph->RenderFile(sourceName.c_str(), nullptr); FAILED(hr)) {
    result.failure = SourceFailure(hr);
    return result;
  }
  // Only a chain that reaches the renderer converts.
  ComPtr<IPin> input;
  ComPtr<IPin> upstream;
  // RenderFile can succeed by connecting other streams to other filters, so its result alone does
  // not prove that audio arrives here. An unconnected input pin is reported as kNoAudioStream.
  if (FAILED(renderer->FindPin(u"In", input.ReleaseAndGetAddressOf())) || !input ||
      FAILED(input->ConnectedTo(upstream.ReleaseAndGetAddressOf())) || !upstream) {
    result.failure = ConversionFailure::kNoAudioStream;
    return result;
  }
  CAudioTags tags = SourceAudioTags(*graph.Get(), sourceName.c_str());
  // The folder's cover is only a fallback; a cover found in the source's own tags is kept.
  if (!tags.cover) tags.cover = FolderCover(source);
  if (FAILED(sink->SetAudioFile(target, setting, tags, options))) return result;

  const GraphEnd end = RunToEnd(*graph.Get(), control);
  // Only these two event codes change the failure; an end with any other code except EC_COMPLETE
  // returns kOther.
  if (end.eventCode == EC_USERABORT) result.failure = ConversionFailure::kStopped;
  if (end.eventCode == EC_ERRORABORT) result.failure = RunFailure(end.failure);
  if (end.eventCode != EC_COMPLETE) return result;
  result.failure = ConversionFailure::kNone;
  // Loudness is taken only after completion, so a stopped or failed run returns none.
  result.loudness = sink->Loudness();
  return result;
}
