#include "wave/CFile.h"

#include "wave/CFileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

int OpenFlags(CFile::Mode mode) {
  switch (mode) {
    case CFile::Mode::read: return O_RDONLY | O_CLOEXEC;
    case CFile::Mode::write: return O_WRONLY | O_TRUNC | O_CLOEXEC;
    case CFile::Mode::createWrite: return O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

}  // namespace

CFile::CFile(const std::string& fileName, Mode mode) : m_fileName(fileName) {
  do {
    m_fd = ::open(fileName.c_str(), OpenFlags(mode), 0666);
  } while (m_fd < 0 && errno == EINTR);
  if (m_fd < 0) CFileError::ThrowFromErrno(m_fileName);
}

CFile::~CFile() {
  if (m_fd >= 0) ::close(m_fd);
}

void CFile::Write(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(m_fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      CFileError::ThrowFromErrno(m_fileName);
    }
    if (written == 0) {
      errno = ENOSPC;
      CFileError::ThrowFromErrno(m_fileName);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void CFile::Write(const void* first, std::size_t firstSize, const void* second, std::size_t secondSize) {
  iovec pieces[2] = {{const_cast<void*>(first), firstSize}, {const_cast<void*>(second), secondSize}};
  iovec* next = pieces;
  int count = 2;
  while (count > 0) {
    ssize_t written = ::writev(m_fd, next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      CFileError::ThrowFromErrno(m_fileName);
    }
    if (written == 0 && next->iov_len > 0) {
      errno = ENOSPC;
      CFileError::ThrowFromErrno(m_fileName);
    }
    auto done = static_cast<std::size_t>(written);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
}

std::size_t CFile::Read(void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  std::size_t total = 0;
  while (total < size) {
    ssize_t got = ::read(m_fd, bytes + total, size - total);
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
  if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  off_t position = ::lseek(m_fd, 0, SEEK_CUR);
  if (position < 0) return -1;
  return position >= status.st_size ? 0 : static_cast<long long>(status.st_size - position);
}

long long CFile::Skip(long long count) {
  if (count <= 0) return 0;
  long long remaining = GetRemainingLength();
  if (remaining >= 0) {
    if (count > remaining) count = remaining;
    if (::lseek(m_fd, static_cast<off_t>(count), SEEK_CUR) < 0) CFileError::ThrowFromErrno(m_fileName);
    return count;
  }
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
  if (m_fd < 0) return;
  int fd = m_fd;
  m_fd = -1;
  // The descriptor is gone even when close reports an error, so no retry.
  if (::close(fd) != 0 && errno != EINTR) CFileError::ThrowFromErrno(m_fileName);
}
