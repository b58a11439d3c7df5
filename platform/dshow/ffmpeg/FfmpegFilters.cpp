// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegFilters.h"

#include "platform/com/com_moniker.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioFileRenderer.h"
#include "platform/dshow/ffmpeg/CFfmpegCompressor.h"
#include "platform/dshow/ffmpeg/CFfmpegSource.h"
#include "platform/win32/win32_debug.h"
#include "platform/win32/win32_guid.h"
#include "platform/win32/win32_text.h"

#include <mutex>
#include <new>

namespace {

// Makes the FFmpeg filters available as COM classes. RegisterFfmpegFilters runs Register once,
// which gives each class id a factory built from a maker function and an untyped argument; the
// maker runs later, when the factory needs an object. The source and the renderer ignore the
// argument, while for a compressor it points to its kind, so one maker serves all the compressor
// classes.
IUnknown* MakeSource(const void*) { return static_cast<IBaseFilter*>(new (std::nothrow) CFfmpegSource()); }

IUnknown* MakeAudioFileRenderer(const void*) {
  return static_cast<IBaseFilter*>(new (std::nothrow) CFfmpegAudioFileRenderer());
}

IUnknown* MakeCompressor(const void* kind) {
  // A failed allocation comes back as null instead of an exception, and the cast keeps it null.
  return static_cast<IBaseFilter*>(new (std::nothrow)
                                       CFfmpegCompressor(*static_cast<const FfmpegCompressorKind*>(kind)));
}

// The registry keeps its own reference to the class object for the process.
void RegisterClass(REFCLSID clsid, CMakerClassFactory::Maker maker, const void* argument) {
  ComPtr<CMakerClassFactory> factory = ComPtr<CMakerClassFactory>::Attach(new CMakerClassFactory(maker, argument));
  DWORD cookie = 0;
  HRESULT hr = CoRegisterClassObject(clsid, static_cast<IClassFactory*>(factory.Get()), CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie);
  // A failure is only traced, so one class that cannot be registered does not keep the others out.
  if (FAILED(hr))
    DebugTrace("dshow", "CoRegisterClassObject %s failed: 0x%08X", GuidToString(clsid).c_str(),
               static_cast<unsigned>(hr));
}

void Register() {
  RegisterClass(CLSID_FfmpegSource, MakeSource, nullptr);
  RegisterClass(CLSID_FfmpegAudioFileRenderer, MakeAudioFileRenderer, nullptr);
  for (const FfmpegCompressorKind* kind : AvailableFfmpegCompressorKinds()) {
    // The factory gets the kind's address, so the kind must outlive the registration; the vector
    // looped over is a temporary that holds only pointers.
    RegisterClass(kind->clsid, MakeCompressor, kind);
    const std::u16string name = Utf8ToUtf16(kind->friendlyName);
    ComPtr<IMoniker> moniker;
    DWORD cookie = 0;
    // The second call is skipped when there is no moniker to add. The class registered above stays
    // registered even if its listing fails.
    if (FAILED(CreateDeviceMoniker(name.c_str(), kind->clsid, moniker.ReleaseAndGetAddressOf())) ||
        FAILED(DevEnumAddMoniker(CLSID_AudioCompressorCategory, moniker.Get(), &cookie)))
      DebugTrace("dshow", "listing the compressor %s failed", kind->friendlyName);
  }
}

}  // namespace

void RegisterFfmpegFilters() {
  static std::once_flag once;
  std::call_once(once, Register);
}
