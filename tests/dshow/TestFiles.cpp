// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestFiles.h"

#include "platform/com/com_registry.h"
#include "platform/win32/win32_text.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

// Helpers that prepare files for graph tests, create filters and drive a graph. Byte vectors carry
// file contents in and out, and Wide turns a path into the UTF-16 text that COM interfaces take.
// RunToEnd queries the graph for its control and event interfaces, runs it, polls for completion
// and stops it.
bool Ffmpeg(const std::string& arguments) {
  // Without -nostdin ffmpeg could read the terminal of the test run.
  std::string command = "ffmpeg -nostdin -y -loglevel error " + arguments;
  return std::system(command.c_str()) == 0;
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::u16string Wide(const std::filesystem::path& path) { return Utf8ToUtf16(path.string()); }

ComPtr<IBaseFilter> CreateFilter(const CLSID& clsid) {
  ComPtr<IBaseFilter> filter;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  return filter;
}

LONG RunToEnd(IGraphBuilder* graph, int seconds) {
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  if (FAILED(graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress())) ||
      FAILED(graph->QueryInterface(IID_IMediaEvent, events.ReleaseAndGetVoidAddress())))
    return 0;
  if (FAILED(control->Run())) return 0;
  LONG code = 0;
  // Each wait lasts up to 1000 ms, so the loop count stands for seconds; a nonzero code ends it
  // early.
  for (int waited = 0; waited < seconds && code == 0; ++waited) events->WaitForCompletion(1000, &code);
  control->Stop();
  return code;
}
