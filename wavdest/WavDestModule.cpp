// SPDX-License-Identifier: GPL-3.0-or-later
// The exports of wavdest.ax, an in-process COM server.
//
// Nothing but COM interfaces and the COM runtime's functions cross this
// boundary: the class registry is libcom.so's, shared by the whole process,
// and DllRegisterServer writes the module's own path into it. The module's
// objects and locks are counted apart from the host's (the module is linked
// with every other symbol local), so DllCanUnloadNow answers for this
// module alone.
#include "wavdest/CWavDestFilter.h"

#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_registry.h"
#include "wavdest/wavdest_uuids.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#define WAVDEST_EXPORT extern "C" __attribute__((visibility("default")))

WAVDEST_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == CLSID_WavDest)) return CLASS_E_CLASSNOTAVAILABLE;
  auto factory = ComPtr<IClassFactory>::Attach(new CClassFactory<CWavDestFilter>);
  return factory->QueryInterface(riid, ppv);
}

WAVDEST_EXPORT HRESULT DllCanUnloadNow() {
  return CUnknown::ObjectsAlive() == 0 && CUnknown::ServerLocks().load() == 0 ? S_OK : S_FALSE;
}

WAVDEST_EXPORT HRESULT DllRegisterServer() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return E_UNEXPECTED;
  // Loaded by a relative name, the module is still found from another
  // working directory.
  char resolved[PATH_MAX];
  const char* path = ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  return CoRegisterInprocServer(CLSID_WavDest, path);
}

WAVDEST_EXPORT HRESULT DllUnregisterServer() {
  HRESULT hr = CoUnregisterInprocServer(CLSID_WavDest);
  return SUCCEEDED(hr) ? S_OK : hr;
}
