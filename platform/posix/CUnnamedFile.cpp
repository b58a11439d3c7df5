// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/CUnnamedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <tuple>
#include <type_traits>

namespace {

// Tries before giving up on names that are taken.
constexpr int kNameAttempts = 100;
// The most of the program's name a hidden name carries, so that it stays
// short whatever the program is called.
constexpr std::size_t kProgramInName = 32;
// The random part of a hidden name, in hex digits.
constexpr std::size_t kRandomDigits = 12;

const std::string& ProgramName() {
  static const std::string name = std::string(program_invocation_short_name).substr(0, kProgramInName);
  return name;
}

// ".<program>.<process>.<12 hex digits>": hidden, so that a folder listing
// made meanwhile does not take it for a result; short whatever the final
// name; and telling whose it is, so that a later run can remove what a
// killed one left.
std::string HiddenName() {
  static std::atomic<unsigned> counter{0};
  static thread_local std::mt19937 random{std::random_device{}()};
  char tail[32];
  std::snprintf(tail, sizeof tail, ".%d.%08x%04x", static_cast<int>(::getpid()), static_cast<unsigned>(random()),
                counter++ & 0xffffu);
  return "." + ProgramName() + tail;
}

// The process a hidden name of this program names; 0 for any other name.
pid_t ProcessOfHiddenName(const std::string& name) {
  const std::string start = "." + ProgramName() + ".";
  if (name.compare(0, start.size(), start) != 0) return 0;
  const std::size_t dot = name.find('.', start.size());
  if (dot == std::string::npos || name.size() - dot - 1 != kRandomDigits) return 0;
  for (std::size_t at = dot + 1; at < name.size(); ++at)
    if (!std::isxdigit(static_cast<unsigned char>(name[at]))) return 0;
  const std::string digits = name.substr(start.size(), dot - start.size());
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<pid_t>(std::atoi(digits.c_str()));
}

// Whether process `pid` may still be the one of this program that made a
// hidden file: one that runs, unless the system says it is another program
// (the number was given again).
bool MayBeRunning(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string running;
  // The kernel keeps 15 bytes of a name.
  if (!std::getline(comm, running)) return true;
  return running == std::string(program_invocation_short_name).substr(0, running.size()) && !running.empty();
}

// Removes from `folder`, once per process, the hidden files that this
// program of this user left when it was killed while writing (where the
// file system had no unnamed files): the process that made each is gone.
void RemoveStaleHiddenFiles(int folder) {
  // A folder is known by its device, inode and birth, so that a new folder
  // given the inode of one removed meanwhile is not taken for it.
  struct statx info {};
  if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0) return;
  const bool born = (info.stx_mask & STATX_BTIME) != 0;
  const std::tuple<unsigned, unsigned, unsigned long long, long long, unsigned> key{
      info.stx_dev_major, info.stx_dev_minor, info.stx_ino, born ? info.stx_btime.tv_sec : 0,
      born ? info.stx_btime.tv_nsec : 0};
  {
    static std::mutex lock;
    static std::set<std::remove_const_t<decltype(key)>> swept;
    std::lock_guard guard(lock);
    if (!swept.insert(key).second) return;
  }
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!listing) {
    if (listed >= 0) ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const pid_t pid = ProcessOfHiddenName(entry->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    struct stat file {};
    if (::fstatat(listed, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode) ||
        file.st_uid != ::geteuid() || MayBeRunning(pid))
      continue;
    ::unlinkat(listed, entry->d_name, 0);
  }
  ::closedir(listing);
}

// The file system or the kernel has no unnamed files.
bool IsUnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The file system cannot rename without replacing (renameat2's flags).
bool IsNoReplaceUnsupported(int error) { return error == EINVAL || error == ENOSYS; }

}  // namespace

int CUnnamedFile::Open(const std::string& folder, mode_t mode, Staging staging) {
  Discard();
  UniqueFd opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return errno;
  return OpenInFolder(std::move(opened), mode, staging);
}

int CUnnamedFile::OpenIn(int folder, mode_t mode, Staging staging) {
  Discard();
  UniqueFd own(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!own) return errno;
  return OpenInFolder(std::move(own), mode, staging);
}

int CUnnamedFile::OpenInFolder(UniqueFd folder, mode_t mode, Staging staging) {
  m_folder = std::move(folder);
  RemoveStaleHiddenFiles(m_folder.Get());
  int error = 0;
  if (staging == Staging::unnamedWherePossible) {
    m_fd = UniqueFd(::openat(m_folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    error = m_fd ? 0 : errno;
  }
  if (staging == Staging::hiddenName || IsUnnamedUnsupported(error)) error = OpenHiddenName(mode);
  if (error != 0) {
    Discard();
    return error;
  }
  m_held = true;
  return 0;
}

int CUnnamedFile::OpenHiddenName(mode_t mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = HiddenName();
    m_fd = UniqueFd(::openat(m_folder.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (m_fd) {
      m_hiddenName = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int CUnnamedFile::CommitReplacing(const std::string& name, AtCommit descriptor) {
  if (!m_held) return EBADF;
  if (m_hiddenName.empty()) {
    // Straight under the name when it is free: no other name shows meanwhile.
    const int error = NameUnnamed(name, descriptor);
    if (error != EEXIST) return error;
    // What has the name is replaced by rename, which only a named file can do.
    if (int hidden = HideUnnamed()) return hidden;
  }
  if (int error = CloseHidden(descriptor)) return error;
  if (int error = RenameHidden(name, true)) return error;
  return Committed();
}

int CUnnamedFile::CommitNew(const std::string& name, AtCommit descriptor) {
  if (!m_held) return EBADF;
  if (m_hiddenName.empty()) return NameUnnamed(name, descriptor);
  if (int error = CloseHidden(descriptor)) return error;
  if (int error = RenameHidden(name, false)) return error;
  return Committed();
}

int CUnnamedFile::NameUnnamed(const std::string& name, AtCommit descriptor) {
  if (int error = LinkUnnamedAs(name)) return error;
  if (descriptor == AtCommit::close && m_fd.Close() != 0) {
    // The name was free before the link, and is again.
    const int error = errno;
    ::unlinkat(m_folder.Get(), name.c_str(), 0);
    Discard();
    return error;
  }
  return Committed();
}

int CUnnamedFile::HideUnnamed() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = HiddenName();
    const int error = LinkUnnamedAs(name);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    m_hiddenName = std::move(name);
    return 0;
  }
  return EEXIST;
}

int CUnnamedFile::CloseHidden(AtCommit descriptor) {
  // A descriptor an earlier commit closed gives 0 here.
  if (descriptor == AtCommit::keepOpen || m_fd.Close() == 0) return 0;
  const int error = errno;
  Discard();
  return error;
}

int CUnnamedFile::RenameHidden(const std::string& name, bool replace) {
  const int folder = m_folder.Get();
  if (replace) {
    if (::renameat(folder, m_hiddenName.c_str(), folder, name.c_str()) != 0) return errno;
  } else if (::renameat2(folder, m_hiddenName.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (!IsNoReplaceUnsupported(error)) return error;
    // A second link is made only where the name is free; the hidden one
    // then goes.
    if (::linkat(folder, m_hiddenName.c_str(), folder, name.c_str(), 0) != 0) return errno;
    ::unlinkat(folder, m_hiddenName.c_str(), 0);
  }
  m_hiddenName.clear();
  return 0;
}

int CUnnamedFile::LinkUnnamedAs(const std::string& name) const {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd.Get());
  if (::linkat(AT_FDCWD, self, m_folder.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  if (error != ENOENT) return error;
  // Without /proc the descriptor itself is linked, which needs the right to
  // look up any file (CAP_DAC_READ_SEARCH).
  if (::linkat(m_fd.Get(), "", m_folder.Get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return error;
}

int CUnnamedFile::Committed() {
  m_held = false;
  m_hiddenName.clear();
  m_folder.Reset();
  return 0;
}

UniqueFd CUnnamedFile::Release() {
  if (m_held) return {};
  return std::move(m_fd);
}

void CUnnamedFile::Discard() {
  m_fd.Reset();
  if (!m_hiddenName.empty()) ::unlinkat(m_folder.Get(), m_hiddenName.c_str(), 0);
  m_hiddenName.clear();
  m_folder.Reset();
  m_held = false;
}
