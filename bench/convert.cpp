// bench_convert SOURCE TARGET [RATE CHANNELS KBIT]: converts one file to MP3
// in RIFF/WAVE through the layer's graph, as the converter builds it
// (WavDest, "MPEG Layer-3", WAVE Parser, File Writer, RenderFile). Exits 0
// when the run completed.
#include "platform/com/ComPtr.h"
#include "platform/com/com_moniker.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/media_type.h"
#include "platform/dshow/system_filters.h"
#include "platform/win32/win32_text.h"
#include "wavdest/wavdest_uuids.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

ComPtr<IBaseFilter> Mp3Compressor() {
  ComPtr<ICreateDevEnum> devices;
  ComPtr<IEnumMoniker> monikers;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              devices.ReleaseAndGetVoidAddress())) ||
      devices->CreateClassEnumerator(CLSID_AudioCompressorCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK)
    return nullptr;
  IMoniker* moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    ComPtr<IMoniker> held = ComPtr<IMoniker>::Attach(moniker);
    ComPtr<IPropertyBag> bag;
    if (FAILED(held->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()))) continue;
    VARIANT name;
    VariantInit(&name);
    const bool match = SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR &&
                       std::u16string(name.bstrVal) == u"MPEG Layer-3";
    VariantClear(&name);
    ComPtr<IBaseFilter> filter;
    if (match && SUCCEEDED(held->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress())))
      return filter;
  }
  return nullptr;
}

ComPtr<IBaseFilter> Create(REFCLSID clsid) {
  ComPtr<IBaseFilter> filter;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  return filter;
}

bool ApplyFormat(IBaseFilter* codec, DWORD rate, WORD channels, DWORD kbit) {
  ComPtr<IEnumPins> pins;
  if (FAILED(codec->EnumPins(pins.ReleaseAndGetAddressOf()))) return false;
  IPin* pin = nullptr;
  bool applied = false;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    ComPtr<IPin> held = ComPtr<IPin>::Attach(pin);
    ComPtr<IAMStreamConfig> config;
    if (FAILED(held.As(config))) continue;
    int count = 0, size = 0;
    config->GetNumberOfCapabilities(&count, &size);
    for (int i = 0; i < count && !applied; ++i) {
      AM_MEDIA_TYPE* type = nullptr;
      AUDIO_STREAM_CONFIG_CAPS caps;
      if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
      const WAVEFORMATEX* wfx = WaveFormatOf(*type);
      if (wfx->nSamplesPerSec == rate && wfx->nChannels == channels && wfx->nAvgBytesPerSec == kbit * 125)
        applied = SUCCEEDED(config->SetFormat(type));
      DeleteMediaType(type);
    }
  }
  return applied;
}

int Convert(const std::string& source, const std::string& target, DWORD rate, WORD channels, DWORD kbit) {
  ComPtr<IGraphBuilder> graph;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              graph.ReleaseAndGetVoidAddress())))
    return 2;
  ComPtr<IBaseFilter> wavdest = Create(CLSID_WavDest);
  ComPtr<IBaseFilter> codec = Mp3Compressor();
  ComPtr<IBaseFilter> parser = Create(CLSID_WAVEParser);
  ComPtr<IBaseFilter> writer = Create(CLSID_FileWriter);
  ComPtr<IFileSinkFilter> sink;
  if (!wavdest || !codec || !parser || !writer || FAILED(writer.As(sink))) return 2;
  graph->AddFilter(wavdest.Get(), u"WavDest");
  graph->AddFilter(codec.Get(), u"ACM Codec");
  graph->AddFilter(parser.Get(), u"Parser");
  graph->AddFilter(writer.Get(), u"File Writer");
  const std::u16string wideTarget = Utf8ToUtf16(target);
  sink->SetFileName(wideTarget.c_str(), nullptr);
  const std::u16string wideSource = Utf8ToUtf16(source);
  HRESULT hr = graph->RenderFile(wideSource.c_str(), nullptr);
  if (FAILED(hr)) {
    std::fprintf(stderr, "RenderFile failed: 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  if (!ApplyFormat(codec.Get(), rate, channels, kbit)) {
    std::fprintf(stderr, "no format %u Hz, %u channels, %u kbit/s\n", rate, channels, kbit);
    return 1;
  }
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  if (FAILED(graph.As(control)) || FAILED(graph.As(events)) || FAILED(control->Run())) return 1;
  LONG code = 0;
  while (code == 0) events->WaitForCompletion(1000, &code);
  control->Stop();
  if (code != EC_COMPLETE) std::fprintf(stderr, "the run ended with event %ld\n", static_cast<long>(code));
  return code == EC_COMPLETE ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET [RATE CHANNELS KBIT]\n", argv[0]);
    return 2;
  }
  const DWORD rate = argc == 6 ? static_cast<DWORD>(std::atoi(argv[3])) : 44100;
  const WORD channels = argc == 6 ? static_cast<WORD>(std::atoi(argv[4])) : 2;
  const DWORD kbit = argc == 6 ? static_cast<DWORD>(std::atoi(argv[5])) : 128;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  RegisterSystemFilters();
  int result = 2;
  if (SUCCEEDED(CoRegisterInprocServer(CLSID_WavDest, WAVDEST_MODULE_FILE)))
    result = Convert(argv[1], argv[2], rate, channels, kbit);
  CoUninitialize();
  return result;
}
