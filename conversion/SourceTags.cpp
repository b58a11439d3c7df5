#include "conversion/SourceTags.h"

#include "platform/com/ComPtr.h"
#include "platform/dshow/riff_info.h"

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

}  // namespace

void CopySourceTags(IFilterGraph& graph, LPCWSTR sourceName, IBaseFilter& writer) {
  ComPtr<IBaseFilter> source;
  if (FAILED(graph.FindFilterByName(sourceName, source.ReleaseAndGetAddressOf())) || !source) return;
  ComPtr<IRiffInfoSource> tags;
  ComPtr<IRiffInfoSink> sink;
  if (FAILED(source.As(tags)) || !tags ||
      FAILED(writer.QueryInterface(IID_IRiffInfoSink, sink.ReleaseAndGetVoidAddress())) || !sink)
    return;
  for (DWORD id : kCopiedTags) {
    CBstr text;
    if (tags->GetInfoText(id, text.Receive()) == S_OK && text.Get()) sink->SetInfoText(id, text.Get());
  }
}
