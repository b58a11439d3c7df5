// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/FolderCover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/UniqueFd.h"

namespace {

// Tried in this order until one gives a usable picture; both spellings are needed where file names
// are case-sensitive.
constexpr const char* kNames[] = {"cover.jpg", "Cover.jpg", "folder.jpg", "Folder.jpg", "front.jpg", "Front.jpg"};

std::optional<CCoverPicture> ReadPicture(const std::string& path) {
  // O_NONBLOCK keeps a FIFO of that name from blocking the open; fstat then rejects it, looking at
  // the very file that will be read.
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!file || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      static_cast<std::size_t>(info.st_size) > kLargestCover)
    return std::nullopt;
  CCoverPicture cover;
  cover.data.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < cover.data.size()) {
    const ssize_t got =
        ::pread(file.Get(), cover.data.data() + done, cover.data.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file shrank after fstat, so the picture would be incomplete.
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  cover.mimeType = PictureMimeType(cover.data);
  // The content decides, not the name: a PNG stored as cover.jpg is accepted.
  if (cover.mimeType != "image/jpeg" && cover.mimeType != "image/png") return std::nullopt;
  return cover;
}

}  // namespace

std::optional<CCoverPicture> FolderCover(const std::string& source) {
  const std::size_t slash = source.rfind('/');
  // "music/a.flac" gives "music/"; a bare "a.flac" gives an empty folder, so the names resolve
  // against the working directory.
  const std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
  for (const char* name : kNames)
    if (std::optional<CCoverPicture> cover = ReadPicture(folder + name)) return cover;
  return std::nullopt;
}
