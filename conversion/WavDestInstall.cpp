#include "conversion/WavDestInstall.h"

#include <unistd.h>

#include <cstdio>

#include "platform/win32/CReplacementFile.h"
#include "platform/win32/WriteAll.h"
#include "platform/win32/win32_module.h"
#include "platform/win32/win32_resource.h"
#include "platform/win32/win32_sysdir.h"

namespace {

// The module's export "DllRegisterServer".
using RegisterServerEntry = HRESULT (*)();

}  // namespace

int ExtractResourceToFile(int resourceId, const char* path) {
  if (path == nullptr || resourceId < 0 || resourceId > 0xFFFF) return 0;
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(static_cast<WORD>(resourceId)), "BIN");
  if (resource == nullptr) return 0;
  DWORD size = SizeofResource(nullptr, resource);
  if (size == 0) return 0;
  HGLOBAL loaded = LoadResource(nullptr, resource);
  if (loaded == nullptr) return 0;
  const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
  if (bytes == nullptr) return 0;

  CReplacementFile file;
  if (file.Open(path) != 0 || WriteAll(file.Descriptor(), bytes, size) != 0) return 0;
  return file.Commit() == 0 ? 1 : 0;
}

int InstallWavDestFilter() {
  char systemDirectory[MAX_PATH];
  UINT length = GetSystemDirectoryA(systemDirectory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 0;

  char modulePath[MAX_PATH];
  int pathLength = std::snprintf(modulePath, sizeof modulePath, "%s/wavdest.ax", systemDirectory);
  if (pathLength < 0 || pathLength >= static_cast<int>(sizeof modulePath)) return 0;

  if (access(modulePath, F_OK) != 0 && !ExtractResourceToFile(kWavDestResourceId, modulePath)) return 0;

  UniqueModule module(LoadLibraryA(modulePath));
  if (!module) return 0;
  auto registerServer = reinterpret_cast<RegisterServerEntry>(GetProcAddress(module.get(), "DllRegisterServer"));
  if (registerServer == nullptr) return 0;
  // A registration that fails inside the module shows later, when the
  // WavDest class cannot be created.
  registerServer();
  return 1;
}
