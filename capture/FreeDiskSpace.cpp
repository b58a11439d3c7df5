// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/FreeDiskSpace.h"

#include <sys/statvfs.h>

#include <limits>
#include <mutex>
#include <utility>

namespace {

// Tells the free bytes behind a descriptor, from the function in g_answer when one is set and
// otherwise from fstatvfs. The mutex guards g_answer and stays held while that function runs, so
// the function must not itself call Available or make a ScopedFreeDiskSpace.
std::mutex g_answerMutex;
std::function<std::int64_t(int)> g_answer;

std::int64_t AskTheFileSystem(int fd) {
  struct statvfs status {};
  if (::fstatvfs(fd, &status) != 0) return -1;
  // f_bavail counts units of f_frsize bytes: 1000 units of 4096 are 4096000 bytes.
  const unsigned long long bytes = static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
  return bytes > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(bytes);
}

}  // namespace

std::int64_t FreeDiskSpace::Available(int fd) {
  {
    std::lock_guard lock(g_answerMutex);
    if (g_answer) return g_answer(fd);
  }
  return AskTheFileSystem(fd);
}

ScopedFreeDiskSpace::ScopedFreeDiskSpace(std::function<std::int64_t(int fd)> answer) {
  std::lock_guard lock(g_answerMutex);
  // The earlier answer comes back in the destructor, so nested objects must end in reverse order.
  m_previous = std::exchange(g_answer, std::move(answer));
}

ScopedFreeDiskSpace::~ScopedFreeDiskSpace() {
  std::lock_guard lock(g_answerMutex);
  g_answer = std::move(m_previous);
}
