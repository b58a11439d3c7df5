// SPDX-License-Identifier: GPL-3.0-or-later
// The recursive source scan: every media file of a folder tree, in the order
// the job list shows them.
//
// Runs on the caller's thread and blocks it until the tree is done, calling
// back into the sink on that thread before every folder and every file, so
// that a stop asked for from elsewhere ends it within one listing or one
// file (CSourceScanner runs it on a thread of its own). The walk keeps its own
// stack of folders, so a deep tree costs heap, not call stack, and each
// listing is read whole and closed before the walk goes down, so the depth
// costs no open descriptors either.
#pragma once

#include "converter/CFileIdentity.h"
#include "converter/CScanProblem.h"

#include <QByteArray>

#include <span>

class CMediaFileTest;

class CFolderScanSink {
 public:
  virtual ~CFolderScanSink() = default;
  // Called at the start of every folder and before every file; false ends
  // the scan at once (a stop came).
  virtual bool KeepScanning() = 0;
  // One media file: `folder` ends with "/", `name` is the entry's name, both
  // the file system's own bytes (a name need not be UTF-8). `root` is the
  // folder the scan started from, ending with "/" (a chosen file's own
  // folder), which `folder` begins with.
  virtual void AddJobRow(const QByteArray& root, const QByteArray& folder, const QByteArray& name) = 0;
  // A place the walk could not take in; it goes on past it.
  virtual void ScanProblem(const CScanProblem& /*problem*/) {}
};

// Paths are the file system's own bytes. Scans `folderPath`, which gains a
// trailing "/" when it has none. Order: for
// each folder, first its subfolders, each subtree complete, then its own
// files; within a folder, entries in name order (ASCII case folded, then
// bytewise). Subfolders whose names begin with "." are left out, and so is
// every folder reached through a symbolic link, which keeps link loops out,
// and every folder below `folderPath` that is one of `leaveOut` (the batch's
// output folder, whose files are earlier targets), by its identity.
// A file counts when it is a regular file (directly or through a link) and
// its name passes `media`; fifos and devices are never listed, since
// reading one would block the batch. A folder that cannot be listed (or
// whose listing breaks off) adds nothing, and is told to the sink as a
// problem; so is a folder, or a media file, whose path is longer than the
// system opens. The walk goes on past each.
void ScanFolder(QByteArray& folderPath, const CMediaFileTest& media, CFolderScanSink& sink,
                std::span<const CFileIdentity> leaveOut = {});

// What the source button scans: a folder as ScanFolder does; a chosen
// regular file (directly or through a link) becomes one row when it passes
// `media`; a path too long is a problem; anything else adds nothing. `path`
// is as the user gave it and gains a trailing "/" when it is scanned as a
// folder.
void ScanSource(QByteArray& path, const CMediaFileTest& media, CFolderScanSink& sink,
                std::span<const CFileIdentity> leaveOut = {});
