// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/CFileError.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Turns errno values into a small set of causes and builds the message that the exception carries:
// file name, cause and, when a system call failed, the system's own text. The throwing helpers
// pass through the one constructor, which calls Describe.
std::string Describe(CFileError::Cause cause, int osError, const std::string& fileName) {
  std::string text = fileName + ": ";
  switch (cause) {
    case CFileError::fileNotFound:
      text += "not found";
      break;
    case CFileError::accessDenied:
      text += "access denied";
      break;
    case CFileError::diskFull:
      text += "disk full";
      break;
    case CFileError::invalidFile:
      text += "not a canonical WAV file";
      break;
    default:
      text += "file error";
      break;
  }
  if (osError > 0) text += std::string(" (") + std::strerror(osError) + ")";
  return text;
}

}  // namespace

// The base class is initialized first, so Describe still sees the name before it is moved into
// m_fileName.
CFileError::CFileError(Cause cause, int osError, std::string fileName)
    : std::runtime_error(Describe(cause, osError, fileName)),
      m_cause(cause),
      m_osError(osError),
      m_fileName(std::move(fileName)) {}

CFileError::Cause CFileError::CauseFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return accessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return diskFull;
    default:
      return generic;
  }
}

void CFileError::ThrowFromErrno(const std::string& fileName) {
  // errno is copied at once, because building the exception may call functions that change it.
  int error = errno;
  throw CFileError(CauseFromErrno(error), error, fileName);
}

void CFileError::ThrowInvalidFile(const std::string& fileName) { throw CFileError(invalidFile, -1, fileName); }
