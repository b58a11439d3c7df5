// SPDX-License-Identifier: GPL-3.0-or-later
// The WAVE Parser on arbitrary bytes, in a graph with the File Writer: the
// graph refuses the file or runs to an end, and every object it made is
// released. (A RIFF file the parser refuses may still be decoded by the
// FFmpeg source, so the output is not bounded by the input's size.)
#include "fuzz/FuzzInputFile.h"
#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/dshow_uuids.h"
#include "platform/dshow/system_filters.h"
#include "platform/win32/win32_text.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid) {
  ComPtr<IBaseFilter> filter;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  return filter;
}

// Runs the graph until it ends; a graph that needs longer than libFuzzer's
// -timeout is reported as a hang.
void RunToEnd(IGraphBuilder* graph) {
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  if (FAILED(graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress())) ||
      FAILED(graph->QueryInterface(IID_IMediaEvent, events.ReleaseAndGetVoidAddress())))
    std::abort();
  if (FAILED(control->Run())) return;
  LONG code = 0;
  while (code == 0) events->WaitForCompletion(1000, &code);
  control->Stop();
}

void Parse(const std::string& source, const std::string& target) {
  ComPtr<IGraphBuilder> graph;
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                   graph.ReleaseAndGetVoidAddress());
  ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
  ComPtr<IBaseFilter> writer = CreateFilter(CLSID_FileWriter);
  ComPtr<IFileSinkFilter> sink;
  if (!graph || !parser || !writer || FAILED(writer.As(sink))) std::abort();
  graph->AddFilter(parser.Get(), u"WAVE Parser");
  graph->AddFilter(writer.Get(), u"File Writer");
  sink->SetFileName(Utf8ToUtf16(target).c_str(), nullptr);
  if (SUCCEEDED(graph->RenderFile(Utf8ToUtf16(source).c_str(), nullptr))) RunToEnd(graph.Get());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterSystemFilters();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzInputFile input;
  static const std::string target = input.Path() + ".out";
  if (!input.Write(data, size)) return 0;

  const LONG objects = CUnknown::ObjectsAlive();
  Parse(input.Path(), target);
  if (CUnknown::ObjectsAlive() != objects) std::abort();  // an object of the graph was not released

  std::error_code ignored;
  std::filesystem::remove(target, ignored);
  return 0;
}
