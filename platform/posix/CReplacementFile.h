// SPDX-License-Identifier: GPL-3.0-or-later
// CReplacementFile: the new content of a file, written beside it, that takes
// the file's place only once it is complete.
//
// Open makes a new file in the target's folder (CUnnamedFile), so that the
// last step stays within one file system: unnamed while it is written where
// the file system allows it, else under a short hidden name.
//
// Commit is the finishing step and reports its error: the file takes an
// existing target's place atomically, under the target's own name when there
// was none and by rename over it when there was. CommitNew never replaces:
// for a caller that must not lose what took the name while it wrote. A target that was there
// when Open ran keeps its permissions; a new one gets those of a new file
// (0666 less the umask). Commit goes by the name as it is given: a link is
// replaced, not the file it names. Until Commit succeeds the target stays as
// it was, and Discard or the destructor leaves no trace of the new file.
//
// The folder is opened once, by Open: every later step goes through that
// descriptor, so a folder renamed or replaced meanwhile does not move the
// file elsewhere. A caller that holds the folder open already (one it has
// checked) gives its descriptor instead of a path.
//
// No fsync: the content is as durable as that of a file written in place;
// a caller that needs more syncs Descriptor() before Commit.
// One thread at a time; every call blocks on the file system.
#pragma once

#include "platform/posix/CUnnamedFile.h"

#include <string>

class CReplacementFile {
 public:
  using Staging = CUnnamedFile::Staging;

  CReplacementFile() = default;
  CReplacementFile(const CReplacementFile&) = delete;
  CReplacementFile& operator=(const CReplacementFile&) = delete;

  // Opens the new file for writing, empty, beside `target` (a file of an
  // earlier Open is discarded first). 0, or the errno that made it fail:
  // ENOENT or ENOTDIR when the folder is not there, EACCES when it cannot
  // take a file...
  [[nodiscard]] int Open(const std::string& target, Staging staging = Staging::unnamedWherePossible);
  // The same for the file `name` (no slash) in the folder open at `folder`
  // (any descriptor of it, O_PATH too), which stays the caller's.
  [[nodiscard]] int OpenIn(int folder, const std::string& name, Staging staging = Staging::unnamedWherePossible);
  bool IsOpen() const { return m_file.IsOpen(); }
  // The descriptor to write through (-1 when not open); it stays this
  // object's.
  int Descriptor() const { return m_file.Descriptor(); }

  // Puts the file in the target's place. 0, or the errno that made it fail,
  // when the file is gone and the target as it was. Either way the object
  // is closed afterwards.
  [[nodiscard]] int Commit();
  // The same, but only where nothing has the target's name at that moment:
  // EEXIST otherwise (a file, a link, a folder, whatever came meanwhile),
  // and that stays as it was. Nothing else can take the name between the
  // look and the commit.
  [[nodiscard]] int CommitNew();
  // Drops the file; the target stays as it was.
  void Discard();

 private:
  [[nodiscard]] int KeepTargetsPermissions();

  CUnnamedFile m_file;
  std::string m_name;  // the target's name in the folder
};
