// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/SourceTags.h"

#include "conversion/WaveFileTags.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/dshow_uuids.h"
#include "platform/dshow/ffmpeg/audio_file_interfaces.h"
#include "platform/dshow/riff_info.h"
#include "platform/win32/win32_text.h"

namespace {

// In the order the target lists them.
constexpr DWORD kCopiedTags[] = {FourCc("INAM"), FourCc("IART"), FourCc("IPRD"), FourCc("IPRT"),
                                 FourCc("ICRD"), FourCc("IGNR"), FourCc("ICMT")};

// Frees the BSTR a source handed out.
class CBstr {
 public:
  CBstr() = default;
  ~CBstr() { SysFreeString(m_text); }
  CBstr(const CBstr&) = delete;
  CBstr& operator=(const CBstr&) = delete;

  BSTR* Receive() { return &m_text; }
  BSTR Get() const { return m_text; }

 private:
  BSTR m_text = nullptr;
};

// The tag interface `Tags` of the file the graph rendered: from its source
// filter when that reads them, else from an FFmpeg source of its own over
// the same file, as RIFF/WAVE PCM is rendered through the WAVE Parser,
// which reads none.
template <typename Tags>
ComPtr<Tags> SourceTagsOf(IFilterGraph& graph, LPCWSTR sourceName) {
  ComPtr<Tags> tags;
  ComPtr<IBaseFilter> source;
  if (SUCCEEDED(graph.FindFilterByName(sourceName, source.ReleaseAndGetAddressOf())) && source &&
      SUCCEEDED(source.As(tags)) && tags)
    return tags;
  if (!WaveFileMayHoldTags(Utf16ToUtf8(sourceName))) return {};
  ComPtr<IBaseFilter> reader;
  ComPtr<IFileSourceFilter> file;
  if (FAILED(CoCreateInstance(CLSID_FfmpegSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reader.ReleaseAndGetVoidAddress())) ||
      FAILED(reader.As(file)) || FAILED(file->Load(sourceName, nullptr)) || FAILED(reader.As(tags)))
    return {};
  return tags;
}

}  // namespace

void CopySourceTags(IFilterGraph& graph, LPCWSTR sourceName, IBaseFilter& writer) {
  ComPtr<IRiffInfoSink> sink;
  if (FAILED(writer.QueryInterface(IID_IRiffInfoSink, sink.ReleaseAndGetVoidAddress())) || !sink) return;
  const ComPtr<IRiffInfoSource> tags = SourceTagsOf<IRiffInfoSource>(graph, sourceName);
  if (!tags) return;
  for (DWORD id : kCopiedTags) {
    CBstr text;
    if (tags->GetInfoText(id, text.Receive()) == S_OK && text.Get()) sink->SetInfoText(id, text.Get());
  }
}

CAudioTags SourceAudioTags(IFilterGraph& graph, LPCWSTR sourceName) {
  CAudioTags tags;
  const ComPtr<IAudioTagSource> source = SourceTagsOf<IAudioTagSource>(graph, sourceName);
  if (source) source->GetAudioTags(&tags);
  return tags;
}
