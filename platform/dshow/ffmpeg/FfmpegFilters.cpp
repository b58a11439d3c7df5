#include "platform/dshow/ffmpeg/FfmpegFilters.h"

#include "platform/com/com_moniker.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/ffmpeg/CFfmpegCompressor.h"
#include "platform/dshow/ffmpeg/CFfmpegSource.h"
#include "platform/win32/win32_text.h"

#include <mutex>
#include <new>

extern "C" {
#include <libavutil/log.h>
}

namespace {

IUnknown* MakeSource(const void*) {
  return static_cast<IBaseFilter*>(new (std::nothrow) CFfmpegSource());
}

IUnknown* MakeCompressor(const void* kind) {
  return static_cast<IBaseFilter*>(new (std::nothrow) CFfmpegCompressor(*static_cast<const FfmpegCompressorKind*>(kind)));
}

// The registry keeps its own reference to the class object for the process.
void RegisterClass(REFCLSID clsid, CMakerClassFactory::Maker maker, const void* argument) {
  ComPtr<CMakerClassFactory> factory = ComPtr<CMakerClassFactory>::Attach(new CMakerClassFactory(maker, argument));
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(clsid, static_cast<IClassFactory*>(factory.Get()), CLSCTX_INPROC_SERVER,
                                   REGCLS_MULTIPLEUSE, &cookie)))
    av_log(nullptr, AV_LOG_DEBUG, "dshow: CoRegisterClassObject failed\n");
}

void Register() {
  RegisterClass(CLSID_FfmpegSource, MakeSource, nullptr);
  for (const FfmpegCompressorKind* kind : AvailableFfmpegCompressorKinds()) {
    RegisterClass(kind->clsid, MakeCompressor, kind);
    const std::u16string name = Utf8ToUtf16(kind->friendlyName);
    ComPtr<IMoniker> moniker;
    DWORD cookie = 0;
    if (FAILED(CreateDeviceMoniker(name.c_str(), kind->clsid, moniker.ReleaseAndGetAddressOf())) ||
        FAILED(DevEnumAddMoniker(CLSID_AudioCompressorCategory, moniker.Get(), &cookie)))
      av_log(nullptr, AV_LOG_DEBUG, "dshow: listing compressor %s failed\n", kind->friendlyName);
  }
}

}  // namespace

void RegisterFfmpegFilters() {
  static std::once_flag once;
  std::call_once(once, Register);
}
