// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/CReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// Created like fopen creates files: 0666 less the umask.
constexpr mode_t kNewFileMode = 0666;

}  // namespace

// Splits at the last slash, which stays with the folder: "/a.wav" gives "/" and "a.wav", while a
// bare "a.wav" gives "." and itself.
int CReplacementFile::Open(const std::string& target, Staging staging) {
  Discard();
  if (target.empty()) return ENOENT;
  if (target.back() == '/') return EISDIR;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  if (int error = m_file.Open(folder, kNewFileMode, staging)) return error;
  m_name = slash == std::string::npos ? target : target.substr(slash + 1);
  return KeepTargetsPermissions();
}

int CReplacementFile::OpenIn(int folder, const std::string& name, Staging staging) {
  Discard();
  if (name.empty() || name == "." || name == "..") return name.empty() ? ENOENT : EISDIR;
  if (name.find('/') != std::string::npos) return EINVAL;
  if (int error = m_file.OpenIn(folder, kNewFileMode, staging)) return error;
  m_name = name;
  return KeepTargetsPermissions();
}

// Needs m_file open and m_name set. With flags 0 a link is followed, so the mode comes from the
// file it names; a missing or non-regular target leaves the new file's mode alone. fchmod ignores
// the umask, so 0664 stays 0664 under umask 022.
int CReplacementFile::KeepTargetsPermissions() {
  struct stat existing {};
  if (::fstatat(m_file.Folder(), m_name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode) &&
      ::fchmod(m_file.Descriptor(), existing.st_mode & 07777) != 0) {
    const int error = errno;
    Discard();
    return error;
  }
  return 0;
}

int CReplacementFile::Commit() {
  // Closing first reports a write error that some file systems keep until
  // then.
  const int error = m_file.CommitReplacing(m_name, CUnnamedFile::AtCommit::close);
  // After a failed commit m_file may still hold the file for another try; this drops it. After a
  // success there is nothing left to remove.
  Discard();
  return error;
}

int CReplacementFile::CommitNew() {
  const int error = m_file.CommitNew(m_name, CUnnamedFile::AtCommit::close);
  Discard();
  return error;
}

void CReplacementFile::Discard() {
  m_file.Discard();
  m_name.clear();
}
