// SPDX-License-Identifier: GPL-3.0-or-later
// The free space left for a recording on the file system of its open file:
// what an unprivileged writer may still use (statvfs f_bavail). Any thread;
// asks the file system, which is quick.
//
// Tests answer for the file system through ScopedFreeDiskSpace, process-wide.
#pragma once

#include <cstdint>
#include <functional>

namespace FreeDiskSpace {

// Bytes, or -1 when the file system does not tell.
std::int64_t Available(int fd);

}  // namespace FreeDiskSpace

// For tests: FreeDiskSpace::Available gives what `answer` says (for the
// descriptor asked about) while the object lives.
class ScopedFreeDiskSpace {
 public:
  explicit ScopedFreeDiskSpace(std::function<std::int64_t(int fd)> answer);
  ~ScopedFreeDiskSpace();
  ScopedFreeDiskSpace(const ScopedFreeDiskSpace&) = delete;
  ScopedFreeDiskSpace& operator=(const ScopedFreeDiskSpace&) = delete;

 private:
  std::function<std::int64_t(int)> m_previous;
};
