// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CFolderScan.h"

#include "converter/CMediaFileTest.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace {

// The longest path the system opens, in bytes, without its terminating
// null (PATH_MAX counts it).
constexpr qsizetype kLongestPath = PATH_MAX - 1;

// One folder on the walk's stack: what its listing held and how far the walk
// has gone down its subfolders.
struct CScanFrame {
  QByteArray folder;  // ends with "/"
  std::vector<QByteArray> subfolders;
  std::vector<QByteArray> files;
  std::size_t nextSubfolder = 0;
};

// The order a Windows listing of an NTFS folder gives: letters compared
// without case; names equal that way fall back to their bytes.
bool NameOrder(const QByteArray& a, const QByteArray& b) {
  const auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
  };
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// A folder as the user is told of it: without the "/" the walk adds.
QByteArray Shown(const QByteArray& folder) {
  return folder.size() > 1 && folder.endsWith('/') ? folder.left(folder.size() - 1) : folder;
}

void Tell(CFolderScanSink& sink, const QByteArray& path, CScanProblem::Kind kind, int error) {
  sink.ScanProblem(CScanProblem{path, kind, error});
}

bool LeftOut(const CFileIdentity& folder, std::span<const CFileIdentity> leaveOut) {
  return std::find(leaveOut.begin(), leaveOut.end(), folder) != leaveOut.end();
}

// The entry's type as the listing gives it, else as the folder says; DT_UNKNOWN
// when neither tells.
unsigned char EntryType(int folder, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat info {};
  if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISDIR(info.st_mode)) return DT_DIR;
  if (S_ISREG(info.st_mode)) return DT_REG;
  if (S_ISLNK(info.st_mode)) return DT_LNK;
  return DT_UNKNOWN;
}

// Reads the folder `frame.folder` into `frame`; a folder that cannot be
// listed, wholly, is told and listed as empty. A folder of `leaveOut` is
// left out without a word, unless it is where the walk starts.
void ListFolder(CScanFrame& frame, bool start, std::span<const CFileIdentity> leaveOut, CFolderScanSink& sink) {
  const int fd = ::open(frame.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!listing) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    Tell(sink, Shown(frame.folder), CScanProblem::Kind::kUnreadableFolder, error);
    return;
  }
  if (!start && !leaveOut.empty() && LeftOut(CFileIdentity::OfDescriptor(fd), leaveOut)) {
    ::closedir(listing);
    return;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) {
      error = errno;
      break;
    }
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    // The listing's own entry types answer without a stat per entry; only
    // a link is looked up, to see whether it ends at a file.
    switch (EntryType(fd, *entry)) {
      case DT_DIR:
        if (!name.startsWith('.')) frame.subfolders.push_back(name);
        break;
      case DT_REG:
        frame.files.push_back(name);
        break;
      case DT_LNK: {
        // A link to a file is that file; a link to a folder is not followed.
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) frame.files.push_back(name);
        break;
      }
      default:
        break;
    }
  }
  ::closedir(listing);
  if (error != 0) {
    // A listing that broke off part-way is as unreadable as one that never
    // opened: half a folder would look like the whole of it.
    frame.subfolders.clear();
    frame.files.clear();
    Tell(sink, Shown(frame.folder), CScanProblem::Kind::kUnreadableFolder, error);
    return;
  }
  std::sort(frame.subfolders.begin(), frame.subfolders.end(), NameOrder);
  std::sort(frame.files.begin(), frame.files.end(), NameOrder);
}

}  // namespace

void ScanFolder(QByteArray& folderPath, const CMediaFileTest& media, CFolderScanSink& sink,
                std::span<const CFileIdentity> leaveOut) {
  if (!folderPath.endsWith('/')) folderPath += '/';
  if (!sink.KeepScanning()) return;
  std::vector<CScanFrame> stack(1);
  stack.back().folder = folderPath;
  ListFolder(stack.back(), true, leaveOut, sink);
  while (!stack.empty()) {
    CScanFrame& top = stack.back();
    if (top.nextSubfolder < top.subfolders.size()) {
      const QByteArray& name = top.subfolders[top.nextSubfolder++];
      if (!sink.KeepScanning()) return;
      if (top.folder.size() + name.size() > kLongestPath) {
        Tell(sink, top.folder + name, CScanProblem::Kind::kPathTooLong, 0);
        continue;
      }
      CScanFrame child;
      child.folder = top.folder + name + '/';
      stack.push_back(std::move(child));  // `top` is not used past this point
      ListFolder(stack.back(), false, leaveOut, sink);
      continue;
    }
    for (const QByteArray& name : top.files) {
      if (!sink.KeepScanning()) return;
      if (!media.IsMediaFile(name)) continue;
      if (top.folder.size() + name.size() > kLongestPath)
        Tell(sink, top.folder + name, CScanProblem::Kind::kPathTooLong, 0);
      else
        sink.AddJobRow(folderPath, top.folder, name);
    }
    stack.pop_back();
  }
}

void ScanSource(QByteArray& path, const CMediaFileTest& media, CFolderScanSink& sink,
                std::span<const CFileIdentity> leaveOut) {
  struct stat info {};
  if (::stat(path.constData(), &info) != 0) {
    if (errno == ENAMETOOLONG) Tell(sink, path, CScanProblem::Kind::kPathTooLong, errno);
    return;
  }
  if (S_ISREG(info.st_mode)) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash + 1);
    const QByteArray name = path.mid(slash + 1);
    if (sink.KeepScanning() && media.IsMediaFile(name)) sink.AddJobRow(folder, folder, name);
    return;
  }
  if (S_ISDIR(info.st_mode)) ScanFolder(path, media, sink, leaveOut);
}
