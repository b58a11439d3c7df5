// SPDX-License-Identifier: GPL-3.0-or-later
// The targets of one batch, named before any conversion starts by the same
// rules for the window and the command line. Reads the file system (which
// targets exist, and their times); writes nothing. Any thread.
#pragma once

#include "converter/CConversionBatch.h"
#include "converter/CFileIdentity.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// What a batch does with a target that exists already.
enum class CExistingTargets {
  kOverwrite,  // converts and replaces it
  kSkip,       // keeps it when it is not older than its source, else converts
  kRename,     // converts to the first name free on disk: "<base> (2)<ext>"...
};

// "overwrite", "skip", "rename": the names the command line and the
// settings use.
const char* ExistingTargetsName(CExistingTargets existing);
// Sets `existing` from one of those names; false, leaving it, for any other.
[[nodiscard]] bool ParseExistingTargets(const QByteArray& name, CExistingTargets& existing);

struct CBatchOptions {
  QByteArray outputFolder;  // the folder checked before the batch
  QByteArray extension;     // ".mp3", or empty
  // A source's folders below the folder it was scanned from are made again
  // below the output folder.
  bool keepTree = false;
  CExistingTargets existing = CExistingTargets::kOverwrite;
};

// One file to convert, as a scan found it; paths are the file's own bytes.
struct CBatchSource {
  QByteArray path;
  QByteArray root;  // the folder scanned, ending with "/"; `path` begins with it
  // Its size as the scan read it, -1 when it could not; its job's weight.
  std::int64_t bytes = -1;
  // The file it named then, through a link; unknown when it could not be
  // read.
  CFileIdentity identity;
};

// One job per source, in their order. A target is the output folder (with
// the source's folders below its root when the tree is kept), the name less
// its last four characters, and the extension (TargetPath). A name that an
// earlier source of the batch claimed, in the same folder, takes " (2)",
// " (3)"... (and with kRename so does a name that exists on disk or that a
// source has), so the same list gives the same names whatever order
// conversions end in. No target may take the place of a file the batch
// reads, by its identity or its name in its folder, whatever the path's
// spelling: such a job is planned to fail with kTargetIsSource. A source
// found below the output folder (a scan made before it was chosen) is an
// earlier target, marked to skip. With kSkip, a job whose target exists as
// a file not older than its source is marked to skip.
//
// What each job does with a file that has its target's name when it
// completes (CTakenTarget): with kOverwrite it is replaced; with kSkip it
// is replaced when it was there at planning (an older target), else kept
// and the job skipped; with kRename it is kept and the job converts again
// under the next " (n)" free then. So rename and skip never lose what took
// a name while the batch ran, whoever put it there.
std::vector<CBatchJob> PlanBatch(const std::vector<CBatchSource>& sources, const CBatchOptions& options);
