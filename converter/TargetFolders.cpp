// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/TargetFolders.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// Makes a chain of folders one level at a time below a folder that exists; stat follows links, so
// a link to a folder passes as one.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool MakeTargetFolders(const std::string& outputFolder, const std::string& subfolders) {
  if (!IsFolder(outputFolder)) return false;
  std::string path = outputFolder;
  std::size_t start = 0;
  while (start < subfolders.size()) {
    std::size_t end = subfolders.find('/', start);
    if (end == std::string::npos) end = subfolders.size();
    if (end > start) {
      path += '/';
      path.append(subfolders, start, end - start);
      // EEXIST is no failure when a folder stands there, as when another thread made it first.
      if (::mkdir(path.c_str(), 0777) != 0 && (errno != EEXIST || !IsFolder(path))) return false;
    }
    start = end + 1;
  }
  return true;
}
