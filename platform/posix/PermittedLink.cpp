// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PermittedLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// As many links as the kernel follows in one path (MAXSYMLINKS).
constexpr int kMostLinks = 40;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The kernel's rule: a link is followed unless it lies in a sticky folder
// that others may write and belongs neither to the one who follows it nor
// to that folder's owner.
bool MayFollow(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::string ReadLink(const std::string& path) {
  std::vector<char> text(256);
  for (;;) {
    const ssize_t got = ::readlink(path.c_str(), text.data(), text.size());
    if (got < 0) return {};
    if (static_cast<std::size_t>(got) < text.size()) return std::string(text.data(), static_cast<std::size_t>(got));
    text.resize(text.size() * 2);
  }
}

}  // namespace

std::string FollowPermittedLinks(const std::string& path) {
  std::string at = path;
  for (int followed = 0; followed < kMostLinks; ++followed) {
    struct stat link {};
    if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return at;
    const std::string folder = FolderOf(at);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || !MayFollow(link, folderInfo)) return at;
    const std::string named = ReadLink(at);
    if (named.empty()) return at;
    std::string next = named.front() == '/' ? named : folder + "/" + named;
    struct stat there {};
    // A link that names nothing is replaced, not made to name something.
    if (::lstat(next.c_str(), &there) != 0) return at;
    at = std::move(next);
  }
  return at;
}
