// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/WavDestInstall.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/com/com_registry.h"
#include "platform/posix/CReplacementFile.h"
#include "platform/posix/UniqueFd.h"
#include "platform/posix/WriteAll.h"
#include "platform/win32/win32_debug.h"
#include "platform/win32/win32_module.h"
#include "platform/win32/win32_resource.h"
#include "platform/win32/win32_sysdir.h"

namespace {

constexpr const char* kModuleName = "wavdest.ax";
// Loaded code: the user's to change, no one else's.
constexpr mode_t kModuleMode = 0644;

// The bytes of the program's resource "BIN" `resourceId`; empty when it has
// none.
std::span<const BYTE> Resource(int resourceId) {
  if (resourceId < 0 || resourceId > 0xFFFF) return {};
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(static_cast<WORD>(resourceId)), "BIN");
  if (resource == nullptr) return {};
  DWORD size = SizeofResource(nullptr, resource);
  HGLOBAL loaded = LoadResource(nullptr, resource);
  const auto* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (bytes == nullptr || size == 0) return {};
  return {bytes, size};
}

// Writes `bytes` through `file` and puts them in place, synced first so that
// a crash cannot leave the name holding a file whose blocks never arrived.
// 0, or the errno of the step that failed.
int WriteAndCommit(CReplacementFile& file, std::span<const BYTE> bytes) {
  if (int error = WriteAll(file.Descriptor(), bytes.data(), bytes.size())) return error;
  if (::fsync(file.Descriptor()) != 0) return errno;
  return file.Commit();
}

// Whether the file open at `fd` holds exactly `expected`.
bool HoldsExactly(int fd, std::span<const BYTE> expected) {
  std::vector<BYTE> buffer(64 * 1024);
  std::size_t offset = 0;
  for (;;) {
    ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return offset == expected.size();
    const auto length = static_cast<std::size_t>(got);
    if (offset + length > expected.size() || std::memcmp(buffer.data(), expected.data() + offset, length) != 0)
      return false;
    offset += length;
  }
}

// The module in `folder`, open for loading, when it is the program's own;
// else an empty descriptor and `why` says what is wrong with it.
UniqueFd OpenOwnModule(int folder, std::span<const BYTE> resource, const char*& why) {
  UniqueFd module(::openat(folder, kModuleName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!module) {
    why = errno == ENOENT ? "missing" : std::strerror(errno);
  } else if (::fstat(module.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else if (info.st_uid != ::geteuid()) {
    why = "another user's";
  } else if (info.st_mode & (S_IWGRP | S_IWOTH)) {
    why = "writable by others";
  } else if (static_cast<std::size_t>(info.st_size) != resource.size() || !HoldsExactly(module.Get(), resource)) {
    why = "not the program's own";
  } else {
    return module;
  }
  return {};
}

int RewriteModule(int folder, std::span<const BYTE> resource) {
  CReplacementFile file;
  if (int error = file.OpenIn(folder, kModuleName)) return error;
  if (::fchmod(file.Descriptor(), kModuleMode) != 0) return errno;
  return WriteAndCommit(file, resource);
}

// The program's own module in the system folder, written there first when
// what is there is anything else.
UniqueFd OwnModuleInSystemFolder(std::span<const BYTE> resource) {
  std::optional<SystemFolder> folder = OpenSystemFolder();
  if (!folder) return {};
  const char* why = nullptr;
  UniqueFd module = OpenOwnModule(folder->descriptor.Get(), resource, why);
  if (module) return module;
  DebugTrace("conversion", "%s/%s is %s: writing it from the program", folder->path.c_str(), kModuleName, why);
  if (int error = RewriteModule(folder->descriptor.Get(), resource)) {
    DebugTrace("conversion", "%s/%s could not be written: %s", folder->path.c_str(), kModuleName, std::strerror(error));
    return {};
  }
  module = OpenOwnModule(folder->descriptor.Get(), resource, why);
  if (!module) DebugTrace("conversion", "%s/%s is %s after writing it", folder->path.c_str(), kModuleName, why);
  return module;
}

}  // namespace

int ExtractResourceToFile(int resourceId, const char* path) {
  if (path == nullptr) return 0;
  std::span<const BYTE> resource = Resource(resourceId);
  if (resource.empty()) return 0;
  CReplacementFile file;
  return file.Open(path) == 0 && WriteAndCommit(file, resource) == 0 ? 1 : 0;
}

int InstallWavDestFilter() {
  // Without the program's own module there is nothing to tell a file that
  // belongs there from one that does not.
  std::span<const BYTE> resource = Resource(kWavDestResourceId);
  if (resource.empty()) return 0;
  UniqueFd file = OwnModuleInSystemFolder(resource);
  if (!file) return 0;

  UniqueModule module(LoadLibraryFromDescriptor(file.Get()));
  if (!module) {
    DebugTrace("conversion", "wavdest.ax does not load: %s", dlerror());
    return 0;
  }
  auto registerServer = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module.get(), "DllRegisterServer"));
  if (registerServer == nullptr) return 0;
  // A registration that fails inside the module shows later, when the
  // WavDest class cannot be created.
  CoCallRegisterServer(module.get(), registerServer);
  return 1;
}
