// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/AlbumNumbers.h"

#include "converter/SplitPath.h"

#include <QByteArray>

#include <string>
#include <unordered_map>

// Numbers the jobs' source folders through a map that lives for one call.
void NumberAlbums(std::vector<CBatchJob>& jobs) {
  std::unordered_map<std::string, int> albums;
  for (CBatchJob& job : jobs) {
    const QByteArray folder = SplitPath(QByteArray::fromStdString(job.source), PathPart::Folder);
    // The size is taken before the insertion: folders a, b, a get 0, 1, 0.
    job.album = albums.try_emplace(folder.toStdString(), static_cast<int>(albums.size())).first->second;
  }
}
