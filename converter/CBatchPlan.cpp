// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CBatchPlan.h"

#include "converter/CBatchTargets.h"
#include "converter/SplitPath.h"
#include "converter/TargetPath.h"

#include <sys/stat.h>

namespace {

// The source's folders below its root, "a/b"; empty for none.
QByteArray FoldersBelowRoot(const CBatchSource& source) {
  QByteArray folder = SplitPath(source.path, PathPart::Folder);
  if (source.root.isEmpty() || !folder.startsWith(source.root)) return QByteArray();
  folder = folder.mid(source.root.size());
  while (folder.endsWith('/')) folder.chop(1);
  return folder;
}

bool ExistsOnDisk(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0;
}

bool NotOlder(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// The target is a file (a link to one counts) whose last change is not
// before its source's.
bool UpToDate(const QByteArray& target, const QByteArray& source) {
  struct stat written {};
  struct stat read {};
  return ::stat(target.constData(), &written) == 0 && S_ISREG(written.st_mode) &&
         ::stat(source.constData(), &read) == 0 && NotOlder(written.st_mtim, read.st_mtim);
}

constexpr struct {
  CExistingTargets existing;
  const char* name;
} kExistingNames[] = {
    {CExistingTargets::kOverwrite, "overwrite"},
    {CExistingTargets::kSkip, "skip"},
    {CExistingTargets::kRename, "rename"},
};

}  // namespace

const char* ExistingTargetsName(CExistingTargets existing) {
  for (const auto& entry : kExistingNames)
    if (entry.existing == existing) return entry.name;
  return "";
}

bool ParseExistingTargets(const QByteArray& name, CExistingTargets& existing) {
  for (const auto& entry : kExistingNames)
    if (name == entry.name) {
      existing = entry.existing;
      return true;
    }
  return false;
}

std::vector<CBatchJob> PlanBatch(const std::vector<CBatchSource>& sources, const CBatchOptions& options) {
  CBatchTargets targets;
  const CBatchTargets::Taken takenOnDisk =
      options.existing == CExistingTargets::kRename ? CBatchTargets::Taken(ExistsOnDisk) : CBatchTargets::Taken();
  std::vector<CBatchJob> jobs;
  jobs.reserve(sources.size());
  for (const CBatchSource& source : sources) {
    CBatchJob job;
    job.source = source.path.toStdString();
    job.weight = source.bytes;
    QByteArray folder = options.outputFolder;
    if (options.keepTree) {
      const QByteArray below = FoldersBelowRoot(source);
      if (!below.isEmpty()) {
        folder += '/' + below;
        job.outputFolder = options.outputFolder.toStdString();
        job.subfolders = below.toStdString();
      }
    }
    const QByteArray target =
        targets.Claim(TargetPath(folder, source.path, options.extension), options.extension, takenOnDisk);
    job.target = target.toStdString();
    job.skip = options.existing == CExistingTargets::kSkip && UpToDate(target, source.path);
    jobs.push_back(std::move(job));
  }
  return jobs;
}
