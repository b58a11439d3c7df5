// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/OpenSafeFolder.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kNewFolderMode = 0700;

// Why `name` in `parent` could not be opened as a folder.
std::string OpenFailure(int parent, const std::string& name, int error) {
  if (error == ENOTDIR || error == ELOOP) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
      return S_ISLNK(info.st_mode) ? "is a symbolic link" : "is not a folder";
  }
  return std::string("cannot be opened: ") + std::strerror(error);
}

// Whether `group` is the private group of `owner`: its one member, whether
// by a supplementary membership or as the group of an account. A group with
// no member at all is not (setgid programs own such groups), nor is one
// that cannot be looked up.
bool IsPrivateGroupOf(gid_t group, uid_t owner) {
  std::vector<char> buffer(16384);
  struct passwd ownerEntry {};
  struct passwd* ownerFound = nullptr;
  if (::getpwuid_r(owner, &ownerEntry, buffer.data(), buffer.size(), &ownerFound) != 0 || !ownerFound) return false;
  const std::string ownerName = ownerEntry.pw_name;

  struct group groupEntry {};
  struct group* groupFound = nullptr;
  if (::getgrgid_r(group, &groupEntry, buffer.data(), buffer.size(), &groupFound) != 0 || !groupFound) return false;
  int members = 0;
  for (char** member = groupEntry.gr_mem; *member; ++member) {
    if (ownerName != *member) return false;
    ++members;
  }

  // The account list is walked through state the C library keeps once per
  // process; nothing else in the programs walks it.
  static std::mutex accountWalk;
  std::lock_guard guard(accountWalk);
  ::setpwent();
  struct passwd entry {};
  struct passwd* found = nullptr;
  bool others = false;
  while (!others && ::getpwent_r(&entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    if (entry.pw_gid != group) continue;
    if (entry.pw_uid != owner) others = true;
    ++members;
  }
  ::endpwent();
  return !others && members > 0;
}

// Empty when `folder` is safe to find things through, else why not. A
// sticky folder that others may write (as /tmp) is safe as the parent of
// the walk's next component: the kernel lets no one but that entry's owner,
// the folder's owner and root rename or remove an entry there, and the
// entry is checked in its turn, so it must be the user's or root's. It is
// never safe as the folder the walk ends at, in which anyone could put a
// name first.
std::string Unsafety(int folder, bool parent) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (info.st_uid != 0 && info.st_uid != ::geteuid())
    return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  if (parent && (info.st_mode & S_ISVTX)) return {};
  if (info.st_mode & S_IWOTH) return "is writable by other users";
  // With user-private groups (umask 002) every folder a user makes is
  // writable by a group that holds that user alone.
  if ((info.st_mode & S_IWGRP) && !(info.st_uid == ::geteuid() && IsPrivateGroupOf(info.st_gid, info.st_uid)))
    return "is writable by its group";
  return {};
}

UniqueFd OpenOrMake(int parent, const std::string& name, std::string& failure) {
  UniqueFd folder(::openat(parent, name.c_str(), kFolderFlags));
  if (!folder && errno == ENOENT) {
    if (::mkdirat(parent, name.c_str(), kNewFolderMode) != 0 && errno != EEXIST) {
      failure = std::string("cannot be made: ") + std::strerror(errno);
      return {};
    }
    folder = UniqueFd(::openat(parent, name.c_str(), kFolderFlags));
  }
  if (!folder) failure = OpenFailure(parent, name, errno);
  return folder;
}

}  // namespace

UniqueFd OpenSafeFolder(const std::string& path, std::string& refusal) {
  refusal.clear();
  if (path.empty() || path.front() != '/') {
    refusal = "\"" + path + "\" is not an absolute path";
    return {};
  }
  // The components that are walked through, in order; "." and empty ones
  // name the folder they are in.
  std::vector<std::string> names;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    start = end + 1;
    if (!name.empty() && name != ".") names.push_back(std::move(name));
  }
  UniqueFd folder(::open("/", kFolderFlags));
  std::string walked = "/";
  std::string failure =
      folder ? Unsafety(folder.Get(), !names.empty()) : std::string("cannot be opened: ") + std::strerror(errno);
  for (std::size_t index = 0; failure.empty() && index < names.size(); ++index) {
    if (walked.back() != '/') walked += '/';
    walked += names[index];
    folder = OpenOrMake(folder.Get(), names[index], failure);
    if (failure.empty()) failure = Unsafety(folder.Get(), index + 1 < names.size());
  }
  if (failure.empty()) return folder;
  refusal = walked + " " + failure;
  return {};
}
