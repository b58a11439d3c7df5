// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CFolderScan.h"

#include "converter/CMediaFileTest.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One folder on the walk's stack: what its listing held and how far the walk
// has gone down its subfolders.
struct CScanFrame {
  QByteArray folder;  // ends with "/"
  std::vector<std::string> subfolders;
  std::vector<std::string> files;
  std::size_t nextSubfolder = 0;
};

// The order a Windows listing of an NTFS folder gives: letters compared
// without case; names equal that way fall back to their bytes.
bool NameOrder(const std::string& a, const std::string& b) {
  const auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
  };
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

fs::path NativePath(const QByteArray& bytes) { return fs::path(bytes.toStdString()); }

CScanFrame ListFolder(const QByteArray& folder) {
  CScanFrame frame;
  frame.folder = folder;
  std::error_code ec;
  fs::directory_iterator it(NativePath(folder), ec);
  if (ec) return frame;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // The listing's own entry types answer without a stat per entry; only
    // a link is looked up, to see whether it ends at a file.
    std::error_code typeError;
    if (it->is_symlink(typeError)) {
      // A link to a file is that file; a link to a folder is not followed.
      if (it->is_regular_file(typeError) && !typeError) frame.files.push_back(name);
    } else if (it->is_directory(typeError) && !typeError) {
      if (!name.empty() && name[0] != '.') frame.subfolders.push_back(name);
    } else if (it->is_regular_file(typeError) && !typeError) {
      frame.files.push_back(name);
    }
  }
  if (ec) {
    // A listing that broke off part-way is as unreadable as one that never
    // opened: half a folder would look like the whole of it.
    frame.subfolders.clear();
    frame.files.clear();
  }
  std::sort(frame.subfolders.begin(), frame.subfolders.end(), NameOrder);
  std::sort(frame.files.begin(), frame.files.end(), NameOrder);
  return frame;
}

}  // namespace

void ScanFolder(QByteArray& folderPath, const CMediaFileTest& media, CFolderScanSink& sink) {
  if (!folderPath.endsWith('/')) folderPath += '/';
  if (!sink.KeepScanning()) return;
  std::vector<CScanFrame> stack;
  stack.push_back(ListFolder(folderPath));
  while (!stack.empty()) {
    CScanFrame& top = stack.back();
    if (top.nextSubfolder < top.subfolders.size()) {
      const QByteArray child = top.folder + QByteArray::fromStdString(top.subfolders[top.nextSubfolder++]) + '/';
      if (!sink.KeepScanning()) return;
      stack.push_back(ListFolder(child));  // `top` is not used past this point
      continue;
    }
    for (const std::string& file : top.files) {
      if (!sink.KeepScanning()) return;
      const QByteArray name = QByteArray::fromStdString(file);
      if (media.IsMediaFile(name)) sink.AddJobRow(folderPath, top.folder, name);
    }
    stack.pop_back();
  }
}

void ScanSource(QByteArray& path, const CMediaFileTest& media, CFolderScanSink& sink) {
  std::error_code ec;
  const fs::file_status status = fs::status(NativePath(path), ec);
  if (fs::is_regular_file(status)) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash + 1);
    const QByteArray name = path.mid(slash + 1);
    if (sink.KeepScanning() && media.IsMediaFile(name)) sink.AddJobRow(folder, folder, name);
    return;
  }
  if (fs::is_directory(status)) ScanFolder(path, media, sink);
}
