// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_sysdir.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/posix/OpenSafeFolder.h"

namespace {

std::optional<std::string> DataHome() {
  // The XDG base directory rules ignore a relative XDG_DATA_HOME.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty value fails this test too and falls through to the home folder.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  std::string base;
  if (home != nullptr && home[0] == '/') {
    base = home;
  } else {
    // Without a usable HOME, the home folder comes from the effective user's password entry;
    // without that either, there is no data folder.
    const passwd* user = getpwuid(geteuid());
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') return std::nullopt;
    base = user->pw_dir;
  }
  return base + "/.local/share";
}

// Each refusal once: every operation of the converter asks for the folder.
void TellRefusal(const std::string& folder, const std::string& refusal) {
  static std::mutex lock;
  static std::set<std::string> told;
  std::string message =
      std::string(program_invocation_short_name) + ": not using the system folder " + folder + ": " + refusal + "\n";
  std::lock_guard guard(lock);
  // The whole message is the key, so the same folder refused for a new reason is told again.
  if (told.insert(message).second) std::fputs(message.c_str(), stderr);
}

}  // namespace

std::optional<SystemFolder> OpenSystemFolder() {
  std::optional<std::string> dataHome = DataHome();
  if (!dataHome) return std::nullopt;
  SystemFolder folder;
  // With HOME "/home/u" and no XDG_DATA_HOME this is "/home/u/.local/share/audiotools/system";
  // opening it makes whatever part is missing.
  folder.path = *dataHome + "/audiotools/system";
  std::string refusal;
  folder.descriptor = OpenSafeFolder(folder.path, refusal);
  if (!folder.descriptor) {
    TellRefusal(folder.path, refusal);
    return std::nullopt;
  }
  return folder;
}

// Gives the length without the closing null when the path fits, else the size needed with it: a
// path of 30 characters gives 31 for a buffer of 30, left untouched, and 30 for one of 31. 0 means
// no folder.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  std::optional<SystemFolder> folder = OpenSystemFolder();
  if (!folder) return 0;
  const auto length = static_cast<UINT>(folder->path.size());
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, folder->path.c_str(), length + 1);
  return length;
}
