/*
 * Walks an absolute path from the root folder, opening each component relative to the one before
 * and making it first when it is missing. The owner and mode are read through the new descriptor,
 * so what is examined is the folder the next step starts from. The helpers describe a failure in a
 * phrase, empty for success. The first such phrase ends the walk and is joined to the path walked
 * so far to form the refusal.
 */
#include "platform/win32/OpenSafeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kNewFolderMode = 0700;

// Why `name` in `parent` could not be opened as a folder.
std::string OpenFailure(int parent, const std::string& name, int error) {
  // Either error can mean a link or a plain file, so the entry itself is looked at to tell which.
  if (error == ENOTDIR || error == ELOOP) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
      return S_ISLNK(info.st_mode) ? "is a symbolic link" : "is not a folder";
  }
  return std::string("cannot be opened: ") + std::strerror(error);
}

// Empty when `folder` is safe, else why not.
std::string Unsafety(int folder) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (info.st_uid != 0 && info.st_uid != ::geteuid())
    return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  if (info.st_mode & S_IWOTH) return "is writable by other users";
  if (info.st_mode & S_IWGRP) return "is writable by its group";
  return {};
}

UniqueFd OpenOrMake(int parent, const std::string& name, std::string& failure) {
  UniqueFd folder(::openat(parent, name.c_str(), kFolderFlags));
  if (!folder && errno == ENOENT) {
    // EEXIST is no failure: another process may have made the folder since the first openat, and
    // the caller examines whichever one is opened.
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
  UniqueFd folder(::open("/", kFolderFlags));
  std::string walked = "/";
  std::string failure = folder ? Unsafety(folder.Get()) : std::string("cannot be opened: ") + std::strerror(errno);
  // Empty and "." components are skipped: "/a//./b/" opens just "a" and "b".
  for (std::size_t start = 1; failure.empty() && start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (walked.back() != '/') walked += '/';
    walked += name;
    // The parent stays open until the assignment, after its child has been opened through it.
    folder = OpenOrMake(folder.Get(), name, failure);
    if (failure.empty()) failure = Unsafety(folder.Get());
  }
  if (failure.empty()) return folder;
  refusal = walked + " " + failure;
  return {};
}
