// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CBatchPlan.h"

#include "converter/CBatchTargets.h"
#include "converter/NamedValues.h"
#include "converter/SplitPath.h"
#include "converter/TargetPath.h"

#include <QHash>

#include <sys/stat.h>

#include <unordered_set>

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
  // lstat does not follow links, so a dangling link still counts as a taken name.
  return ::lstat(path.constData(), &info) == 0;
}

bool NotOlder(const timespec& a, const timespec& b) {
  // Nanoseconds decide only when the seconds match, and equal times count as not older.
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// The target is a file (a link to one counts) whose last change is not
// before its source's.
bool UpToDate(const QByteArray& target, const QByteArray& source) {
  struct stat written {};
  struct stat read {};
  // If either file cannot be examined the answer is false, so the job is converted rather than
  // skipped.
  return ::stat(target.constData(), &written) == 0 && S_ISREG(written.st_mode) &&
         ::stat(source.constData(), &read) == 0 && NotOlder(written.st_mtim, read.st_mtim);
}

// What the job does with a file that has its name when it completes: only
// overwriting, and a skip's older target (the one it was planned to
// replace), take the place of what is there.
CTakenTarget TakenTarget(CExistingTargets existing, const QByteArray& target) {
  switch (existing) {
    case CExistingTargets::kOverwrite:
      return CTakenTarget::kReplace;
    case CExistingTargets::kSkip:
      return ExistsOnDisk(target) ? CTakenTarget::kReplace : CTakenTarget::kSkip;
    case CExistingTargets::kRename:
      return CTakenTarget::kRenumber;
  }
  return CTakenTarget::kReplace;
}

// The folders of the batch's paths by their identity, each looked up once.
class CFolderIdentities {
 public:
  // `folder` as SplitPath gives it: "" is the current folder.
  CFileIdentity Of(const QByteArray& folder) {
    auto found = m_known.constFind(folder);
    if (found == m_known.constEnd()) found = m_known.insert(folder, CFileIdentity::Of(folder.isEmpty() ? "." : folder));
    return *found;
  }

  // Whether a folder between `root` (which `folder` begins with, both
  // ending with "/") and `folder`, that one included, is `wanted`.
  bool Below(const QByteArray& folder, const QByteArray& root, const CFileIdentity& wanted) {
    if (!wanted.Known() || root.isEmpty() || !folder.startsWith(root)) return false;
    for (QByteArray at = folder; at.size() > root.size();) {
      if (Of(at) == wanted) return true;
      at.chop(1);  // its "/"
      at = SplitPath(at, PathPart::Folder);
    }
    return false;
  }

 private:
  QHash<QByteArray, CFileIdentity> m_known;
};

// The files a batch reads, by what they are and by the names they have, so
// that no target takes the place of one, however its path is spelled.
class CReadFiles {
 public:
  CReadFiles(const std::vector<CBatchSource>& sources, CFolderIdentities& folders) : m_folders(folders) {
    for (const CBatchSource& source : sources) {
      if (source.identity.Known()) m_files.insert(source.identity);
      if (const QByteArray key = NameKey(source.path); !key.isEmpty()) m_names.insert(key);
    }
  }

  // Whether a file written as `target` would be one the batch reads: it is
  // one now (through a link too), or it has a source's name in a source's
  // folder though no file has that name at the moment.
  bool WouldReplace(const QByteArray& target) {
    return m_files.count(CFileIdentity::Of(target)) != 0 || IsSourceName(target);
  }
  // Whether `path` has a source's name in that source's folder.
  bool IsSourceName(const QByteArray& path) {
    const QByteArray key = NameKey(path);
    return !key.isEmpty() && m_names.contains(key);
  }

 private:
  // "<device>:<inode>/<name>" of the path's folder and name; empty when its
  // folder is not there.
  QByteArray NameKey(const QByteArray& path) {
    const CFileIdentity folder = m_folders.Of(SplitPath(path, PathPart::Folder));
    if (!folder.Known()) return QByteArray();
    return QByteArray::number(static_cast<qulonglong>(folder.device)) + ':' +
           QByteArray::number(static_cast<qulonglong>(folder.inode)) + '/' + SplitPath(path, PathPart::Name);
  }

  CFolderIdentities& m_folders;
  std::unordered_set<CFileIdentity> m_files;
  QSet<QByteArray> m_names;
};

constexpr CNamedValue<CExistingTargets> kExistingNames[] = {
    {CExistingTargets::kOverwrite, "overwrite"},
    {CExistingTargets::kSkip, "skip"},
    {CExistingTargets::kRename, "rename"},
};

}  // namespace

const char* ExistingTargetsName(CExistingTargets existing) { return NameIn(kExistingNames, existing); }

bool ParseExistingTargets(const QByteArray& name, CExistingTargets& existing) {
  return ParseNameIn(kExistingNames, name, existing);
}

std::vector<CBatchJob> PlanBatch(const std::vector<CBatchSource>& sources, const CBatchOptions& options) {
  CFolderIdentities folders;
  CReadFiles reads(sources, folders);
  const CFileIdentity output = folders.Of(options.outputFolder);
  CBatchTargets targets;
  // A name that exists on disk (a source's among them) is taken, and so is
  // one a source had when it was listed.
  const CBatchTargets::Taken takenOnDisk = options.existing == CExistingTargets::kRename
                                               ? CBatchTargets::Taken([&](const QByteArray& target) {
                                                   return ExistsOnDisk(target) || reads.IsSourceName(target);
                                                 })
                                               : CBatchTargets::Taken();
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
    const QByteArray plain = TargetPath(folder, source.path, options.extension);
    const QByteArray target = targets.Claim(plain, options.extension, takenOnDisk);
    job.target = target.toStdString();
    // A name a rename claimed is neither on disk nor a source's.
    if (options.existing != CExistingTargets::kRename && reads.WouldReplace(target))
      job.failure = ConversionFailure::kTargetIsSource;
    else if (folders.Below(SplitPath(source.path, PathPart::Folder), source.root, output))
      job.skip = true;  // an earlier batch's target, listed before this output folder was chosen
    else
      job.skip = options.existing == CExistingTargets::kSkip && UpToDate(target, source.path);
    job.taken = TakenTarget(options.existing, target);
    if (job.taken == CTakenTarget::kRenumber) {
      job.plainTarget = plain.toStdString();
      job.extension = options.extension.toStdString();
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}
