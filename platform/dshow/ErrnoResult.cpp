// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ErrnoResult.h"

#include <cerrno>

// Turns an errno value into an HRESULT with one switch, folding related errors into one result. A
// value not listed, 0 included, gives E_FAIL, so call it only after a failure.
HRESULT HResultFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case ENOTDIR:
    case ENAMETOOLONG:
      return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    case ENOMEM:
      return E_OUTOFMEMORY;
    case EEXIST:
      return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    default:
      return E_FAIL;
  }
}
