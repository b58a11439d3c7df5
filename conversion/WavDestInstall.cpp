#include "conversion/WavDestInstall.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "conversion/CTemporaryFile.h"
#include "platform/win32/win32_module.h"
#include "platform/win32/win32_resource.h"
#include "platform/win32/win32_sysdir.h"

namespace {

// The module's export "DllRegisterServer".
using RegisterServerEntry = HRESULT (*)();

// write() may take less than asked, and a signal may interrupt it.
bool WriteAll(int fd, const BYTE* data, DWORD size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<DWORD>(written);
  }
  return true;
}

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

  CTemporaryFile file;
  if (!file.Create(path)) return 0;
  if (!WriteAll(file.Descriptor(), bytes, size)) return 0;
  return file.Commit();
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
