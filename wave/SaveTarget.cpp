// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/SaveTarget.h"

#include "platform/posix/PermittedLink.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kUsualUmask = 022;

// The process's umask without setting it (umask() would, for a moment, for
// every thread): /proc tells it since Linux 4.7.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return kUsualUmask;
}

}  // namespace

SaveTarget ResolveSaveTarget(const std::string& fileName) {
  SaveTarget target;
  target.path = FollowPermittedLinks(fileName);
  struct stat status {};
  // Nothing there, or a link that is not followed: a new file takes the
  // name.
  if (::lstat(target.path.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) {
    target.mode = kNewFileMode & ~CurrentUmask();
    return target;
  }
  target.inPlace = !S_ISREG(status.st_mode);
  target.mode = status.st_mode & 07777;
  return target;
}
