#include "conversion/CTemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The process's umask, read without changing it (umask() would, for a
// moment, for every thread).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  }
  return 022;
}

mode_t ModeForTarget(const std::string& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

}  // namespace

CTemporaryFile::~CTemporaryFile() { Discard(); }

int CTemporaryFile::Create(const std::string& target) {
  Discard();
  if (target.empty() || target.back() == '/') return 0;
  std::size_t slash = target.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // Hidden, so that a folder listing made meanwhile does not take it for a result.
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return 0;
  m_fd = fd;
  m_path = buffer.data();
  m_target = target;
  m_pending = true;
  m_mode = ModeForTarget(target);
  if (fchmod(m_fd, m_mode) != 0) {
    Discard();
    return 0;
  }
  return 1;
}

int CTemporaryFile::Close() {
  if (m_fd < 0) return 1;
  int result = close(m_fd);
  m_fd = -1;
  return result == 0 ? 1 : 0;
}

int CTemporaryFile::Commit() {
  if (!m_pending) return 0;
  // Again by name: a writer that opened the file by name may have put a
  // file of its own in its place.
  if (Close() == 0 || chmod(m_path.c_str(), m_mode) != 0 || std::rename(m_path.c_str(), m_target.c_str()) != 0) {
    Discard();
    return 0;
  }
  m_pending = false;
  return 1;
}

void CTemporaryFile::Discard() {
  Close();
  if (m_pending) unlink(m_path.c_str());
  m_pending = false;
}
