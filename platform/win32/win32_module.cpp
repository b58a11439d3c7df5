// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <cstring>
#include <string>

#include "platform/posix/UniqueFd.h"

namespace {

// RTLD_LOCAL: a module's own symbols must not stand in for those of the
// program or of another module loaded later.
constexpr int kLoadFlags = RTLD_NOW | RTLD_LOCAL;

// Descriptors tried before giving up on names that loaded modules hold.
constexpr int kNameAttempts = 16;

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether a loaded module goes by `name`. The loader hands such a module out
// again for the name without looking at the file, which by now may be
// another one under the same descriptor number.
bool IsNameOfLoadedModule(const std::string& name) {
  void* loaded = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
  if (loaded == nullptr) return false;
  link_map* map = nullptr;
  bool taken =
      dlinfo(loaded, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr && name == map->l_name;
  dlclose(loaded);
  return taken;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return nullptr;
  return static_cast<HMODULE>(dlopen(fileName, kLoadFlags));
}

HMODULE LoadLibraryFromDescriptor(int fd) {
  if (fd < 0) return nullptr;
  // A module of the same file loaded under another name is found by the
  // file's identity and shared, as LoadLibraryA shares it.
  UniqueFd spare;
  int through = fd;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = DescriptorPath(through);
    if (!IsNameOfLoadedModule(name)) return static_cast<HMODULE>(dlopen(name.c_str(), kLoadFlags));
    spare = UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, through + 1));
    if (!spare) return nullptr;
    through = spare.Get();
  }
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (module == nullptr || procName == nullptr) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, procName));
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FALSE;
  return dlclose(module) == 0 ? TRUE : FALSE;
}
