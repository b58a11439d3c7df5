// SPDX-License-Identifier: GPL-3.0-or-later
// CReplacementFile: the new content of a file, written beside it, that takes
// the file's place only once it is complete.
//
// Open makes a new, empty file in the target's folder, so that the last step
// stays within one file system. Where the file system allows it the file has
// no name while it is written (O_TMPFILE): a process killed meanwhile leaves
// nothing behind. Elsewhere it is a hidden file with a short name of its own
// (".xxxxxxxxxxxx"), which such a kill does leave. Either way the name added
// is short, so a target whose name fills NAME_MAX works as well as any.
//
// Commit is the finishing step and reports its error: the file takes an
// existing target's place atomically, under the target's own name when there
// was none and by rename over it when there was. A target that was there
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

#include "platform/posix/UniqueFd.h"

#include <sys/types.h>

#include <string>

class CReplacementFile {
 public:
  // How the file is held while it is written.
  enum class Staging {
    unnamedWherePossible,  // no name where the file system allows it
    hiddenName,            // the short hidden name, as where it does not
  };

  CReplacementFile() = default;
  ~CReplacementFile() { Discard(); }
  CReplacementFile(const CReplacementFile&) = delete;
  CReplacementFile& operator=(const CReplacementFile&) = delete;

  // Opens the new file for writing, empty, beside `target` (a file of an
  // earlier Open is discarded first). 0, or the errno that made it fail:
  // ENOENT or ENOTDIR when the folder is not there, EACCES when it cannot
  // take a file...
  int Open(const std::string& target, Staging staging = Staging::unnamedWherePossible);
  // The same for the file `name` (no slash) in the folder open at `folder`
  // (any descriptor of it, O_PATH too), which stays the caller's.
  int OpenIn(int folder, const std::string& name, Staging staging = Staging::unnamedWherePossible);
  bool IsOpen() const { return static_cast<bool>(m_fd); }
  // The descriptor to write through (-1 when not open); it stays this
  // object's.
  int Descriptor() const { return m_fd.Get(); }

  // Puts the file in the target's place. 0, or the errno that made it fail,
  // when the file is gone and the target as it was. Either way the object
  // is closed afterwards.
  int Commit();
  // Drops the file; the target stays as it was.
  void Discard();

 private:
  int OpenInFolder(Staging staging);
  int OpenHiddenName();
  int LinkUnnamedAs(const std::string& name) const;
  int CommitUnnamed();
  int CommitHiddenName();

  UniqueFd m_folder;         // the target's folder
  std::string m_name;        // the target's name in it
  std::string m_hiddenName;  // the file's name while it has one
  UniqueFd m_fd;
};
