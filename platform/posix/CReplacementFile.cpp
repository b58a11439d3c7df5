// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/CReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

namespace {

// Tries before giving up on names that are taken.
constexpr int kNameAttempts = 100;

// ".xxxxxxxxxxxx": hidden, so that a folder listing made meanwhile does not
// take it for a result, and short whatever the target's name.
std::string HiddenName() {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  char name[16];
  std::snprintf(name, sizeof name, ".%08x%04x", static_cast<unsigned>(random()), counter++ & 0xffffu);
  return name;
}

// The file system or the kernel has no unnamed files.
bool IsUnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

int CReplacementFile::Open(const std::string& target, Staging staging) {
  Discard();
  if (target.empty()) return ENOENT;
  if (target.back() == '/') return EISDIR;
  std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  m_folder = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!m_folder) return errno;
  m_name = slash == std::string::npos ? target : target.substr(slash + 1);
  return OpenInFolder(staging);
}

int CReplacementFile::OpenIn(int folder, const std::string& name, Staging staging) {
  Discard();
  if (name.empty() || name == "." || name == "..") return name.empty() ? ENOENT : EISDIR;
  if (name.find('/') != std::string::npos) return EINVAL;
  m_folder = UniqueFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!m_folder) return errno;
  m_name = name;
  return OpenInFolder(staging);
}

int CReplacementFile::OpenInFolder(Staging staging) {
  int error = 0;
  if (staging == Staging::unnamedWherePossible) {
    // Created like fopen creates files: 0666 less the umask.
    m_fd = UniqueFd(::openat(m_folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    error = m_fd ? 0 : errno;
  }
  if (staging == Staging::hiddenName || IsUnnamedUnsupported(error)) error = OpenHiddenName();
  if (error == 0) {
    struct stat existing {};
    if (::fstatat(m_folder.Get(), m_name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(m_fd.Get(), existing.st_mode & 07777) != 0)
      error = errno;
  }
  if (error != 0) Discard();
  return error;
}

int CReplacementFile::OpenHiddenName() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = HiddenName();
    m_fd = UniqueFd(::openat(m_folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (m_fd) {
      m_hiddenName = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int CReplacementFile::Commit() {
  if (!m_fd) return EBADF;
  int error = m_hiddenName.empty() ? CommitUnnamed() : CommitHiddenName();
  Discard();
  return error;
}

int CReplacementFile::CommitUnnamed() {
  struct stat existing {};
  if (::fstatat(m_folder.Get(), m_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
    int error = LinkUnnamedAs(m_name);
    if (error == 0) {
      if (m_fd.Reset() == 0) return 0;
      // Nothing was there before, and nothing is left.
      error = errno;
      ::unlinkat(m_folder.Get(), m_name.c_str(), 0);
      return error;
    }
    // A file that came meanwhile is replaced like any other.
    if (error != EEXIST) return error;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = HiddenName();
    int error = LinkUnnamedAs(name);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    m_hiddenName = std::move(name);
    return CommitHiddenName();
  }
  return EEXIST;
}

int CReplacementFile::CommitHiddenName() {
  // Closing reports a write error that some file systems keep until then.
  if (m_fd.Reset() != 0 || ::renameat(m_folder.Get(), m_hiddenName.c_str(), m_folder.Get(), m_name.c_str()) != 0)
    return errno;
  m_hiddenName.clear();
  return 0;
}

int CReplacementFile::LinkUnnamedAs(const std::string& name) const {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd.Get());
  if (::linkat(AT_FDCWD, self, m_folder.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  int error = errno;
  if (error != ENOENT) return error;
  // Without /proc the descriptor itself is linked, which needs the right to
  // look up any file (CAP_DAC_READ_SEARCH).
  if (::linkat(m_fd.Get(), "", m_folder.Get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return error;
}

void CReplacementFile::Discard() {
  m_fd.Reset();
  if (!m_hiddenName.empty()) ::unlinkat(m_folder.Get(), m_hiddenName.c_str(), 0);
  m_hiddenName.clear();
  m_name.clear();
  m_folder.Reset();
}
