#include "platform/win32/win32_sysdir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr mode_t kPrivateMode = 0700;

std::optional<std::string> DataHome() {
  // The XDG base directory rules ignore a relative XDG_DATA_HOME.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  std::string base;
  if (home != nullptr && home[0] == '/') {
    base = home;
  } else {
    const passwd* user = getpwuid(geteuid());
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') return std::nullopt;
    base = user->pw_dir;
  }
  return base + "/.local/share";
}

// Makes `path` an existing folder, its missing parents first.
bool MakeFolders(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), kPrivateMode) == 0 || errno == EEXIST;
}

// The last folder must be the user's own and private: lstat, so that a link
// planted in its place is refused rather than followed.
bool MakePrivate(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  if ((info.st_mode & 0777) == kPrivateMode) return true;
  return chmod(path.c_str(), kPrivateMode) == 0;
}

std::optional<std::string> SystemFolder() {
  std::optional<std::string> dataHome = DataHome();
  if (!dataHome) return std::nullopt;
  std::string folder = *dataHome + "/audiotools/system";
  if (!MakeFolders(folder) || !MakePrivate(folder)) return std::nullopt;
  return folder;
}

}  // namespace

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  std::optional<std::string> folder = SystemFolder();
  if (!folder) return 0;
  const auto length = static_cast<UINT>(folder->size());
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, folder->c_str(), length + 1);
  return length;
}
