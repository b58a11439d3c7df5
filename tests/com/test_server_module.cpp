// SPDX-License-Identifier: GPL-3.0-or-later
// An in-process server module for the module-loading tests: serves
// CLSID_ModuleClass (IScripted, tag 42) and registers it by its own path.
#include "ModuleClass.h"
#include "ScriptedObject.h"

#include "platform/com/com_registry.h"

#include <dlfcn.h>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

TEST_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == CLSID_ModuleClass)) return CLASS_E_CLASSNOTAVAILABLE;
  return FactoryFor<CScripted<42>>()->QueryInterface(riid, ppv);
}

TEST_EXPORT HRESULT DllCanUnloadNow() {
  return CUnknown::ObjectsAlive() == 0 && CUnknown::ServerLocks().load() == 0 ? S_OK : S_FALSE;
}

TEST_EXPORT HRESULT DllRegisterServer() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info)) return E_UNEXPECTED;
  return CoRegisterInprocServer(CLSID_ModuleClass, info.dli_fname);
}
