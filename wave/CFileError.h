// SPDX-License-Identifier: GPL-3.0-or-later
// The file error: the one exception of the system. CWave raises it when a
// file cannot be created, written or read as a canonical WAV file; callers
// up to the window's event handler let it pass.
#pragma once

#include <stdexcept>
#include <string>

class CFileError : public std::runtime_error {
 public:
  enum Cause {
    none = 0,
    generic,       // any other failure of the operating system
    fileNotFound,  // ENOENT, ENOTDIR
    accessDenied,  // EACCES, EPERM, EROFS, EISDIR
    diskFull,      // ENOSPC, EDQUOT, EFBIG
    invalidFile,   // the content is not what was expected
  };

  // `osError` is the errno value, or -1 when no system call failed.
  CFileError(Cause cause, int osError, std::string fileName);

  // The cause that an errno value stands for.
  static Cause CauseFromErrno(int error);
  // Raises the error for the current errno.
  [[noreturn]] static void ThrowFromErrno(const std::string& fileName);
  [[noreturn]] static void ThrowInvalidFile(const std::string& fileName);

  Cause GetCause() const { return m_cause; }
  int GetOsError() const { return m_osError; }
  const std::string& GetFileName() const { return m_fileName; }

 private:
  Cause m_cause;
  int m_osError;
  std::string m_fileName;
};
