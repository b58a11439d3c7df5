// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/CFile.h"

#include "wave/CFileError.h"

#include "platform/posix/WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Wraps a POSIX descriptor in blocking reads and writes that finish in full or raise CFileError. A
// file opened for replacement lives in m_replacement and any other in m_fd; GetDescriptor picks
// between them for writing, while reading, measuring and skipping use m_fd alone. Close must be
// reached for a replacement to take the name's place.
int OpenFlags(CFile::Mode mode) {
  switch (mode) {
    case CFile::Mode::read:
      return O_RDONLY | O_CLOEXEC;
    case CFile::Mode::write:
      return O_WRONLY | O_TRUNC | O_CLOEXEC;
    case CFile::Mode::createWrite:
      return O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    case CFile::Mode::replace:
      break;
  }
  return O_RDONLY | O_CLOEXEC;
}

}  // namespace

CFile::CFile(const std::string& fileName, Mode mode) : m_fileName(fileName) {
  if (mode == Mode::replace) {
    // m_fd stays empty in this mode, and OpenFlags is not consulted.
    if (int error = m_replacement.Open(fileName)) Throw(error);
    return;
  }
  int fd;
  do {
    fd = ::open(fileName.c_str(), OpenFlags(mode), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) CFileError::ThrowFromErrno(m_fileName);
  m_fd = UniqueFd(fd);
}

CFile::~CFile() = default;

void CFile::Throw(int error) const { throw CFileError(CFileError::CauseFromErrno(error), error, m_fileName); }

void CFile::Write(const void* data, std::size_t size) {
  if (int error = WriteAll(GetDescriptor(), data, size)) Throw(error);
}

void CFile::Write(const void* first, std::size_t firstSize, const void* second, std::size_t secondSize) {
  // iovec has no const form; writing only reads from the pieces.
  iovec pieces[2] = {{const_cast<void*>(first), firstSize}, {const_cast<void*>(second), secondSize}};
  if (int error = WriteAll(GetDescriptor(), pieces)) Throw(error);
}

std::size_t CFile::Read(void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  std::size_t total = 0;
  // A single read may return less than asked, as pipes often do, so only a count of 0 is taken as
  // the end.
  while (total < size) {
    ssize_t got = ::read(m_fd.Get(), bytes + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      CFileError::ThrowFromErrno(m_fileName);
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

long long CFile::GetRemainingLength() const {
  struct stat status {};
  if (::fstat(m_fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  off_t position = ::lseek(m_fd.Get(), 0, SEEK_CUR);
  if (position < 0) return -1;
  // A position beyond the end counts as 0 left; a 1000-byte file read up to 44 has 956.
  return position >= status.st_size ? 0 : static_cast<long long>(status.st_size - position);
}

long long CFile::Skip(long long count) {
  if (count <= 0) return 0;
  long long remaining = GetRemainingLength();
  if (remaining >= 0) {
    // lseek would move past the end without an error, so the count is cut to what is there.
    if (count > remaining) count = remaining;
    if (::lseek(m_fd.Get(), static_cast<off_t>(count), SEEK_CUR) < 0) CFileError::ThrowFromErrno(m_fileName);
    return count;
  }
  // Without a length, the bytes are read and dropped: 10000 go as 4096, 4096 and 1808.
  char scratch[4096];
  long long skipped = 0;
  while (skipped < count) {
    long long left = count - skipped;
    std::size_t piece = left < static_cast<long long>(sizeof scratch) ? static_cast<std::size_t>(left) : sizeof scratch;
    std::size_t got = Read(scratch, piece);
    if (got == 0) break;
    skipped += static_cast<long long>(got);
  }
  return skipped;
}

void CFile::Close() {
  if (m_replacement.IsOpen()) {
    if (int error = m_replacement.Commit()) Throw(error);
    return;
  }
  // A second Close finds no descriptor and does nothing.
  if (!m_fd) return;
  // The descriptor is gone even when close reports an error, so no retry.
  if (m_fd.Close() != 0 && errno != EINTR) CFileError::ThrowFromErrno(m_fileName);
}
