// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/system_filters.h"

#include "platform/com/CSystemDeviceEnum.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/CFileSource.h"
#include "platform/dshow/CFileWriter.h"
#include "platform/dshow/CFilterGraph.h"
#include "platform/dshow/CWaveParser.h"
#include "platform/dshow/ffmpeg/FfmpegFilters.h"

#include <mutex>

namespace {

// Gives COM a class factory for each built-in class, so that it can be created by CLSID within
// this process. The template builds and registers one factory; RegisterSystemFilters runs it class
// by class, then calls the FFmpeg part.
template <typename T>
void RegisterClass(const CLSID& clsid) {
  auto factory = ComPtr<IClassFactory>::Attach(new CClassFactory<T>);
  DWORD cookie = 0;
  // Held by the registry for the life of the process, like an installed class.
  CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
}

}  // namespace

void RegisterSystemFilters() {
  static std::once_flag once;
  // A thread that arrives while another is registering waits here, so on return the whole list has
  // been gone through.
  std::call_once(once, [] {
    RegisterClass<CFilterGraph>(CLSID_FilterGraph);
    RegisterClass<CSystemDeviceEnum>(CLSID_SystemDeviceEnum);
    RegisterClass<CFileSource>(CLSID_AsyncReader);
    RegisterClass<CWaveParser>(CLSID_WAVEParser);
    RegisterClass<CFileWriter>(CLSID_FileWriter);
    RegisterFfmpegFilters();
  });
}
