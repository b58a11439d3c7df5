// SPDX-License-Identifier: GPL-3.0-or-later
// CUnnamedFile: a new file in a folder that gets its name only once it is
// complete.
//
// Open makes the file, empty and open for reading and writing, in the
// folder. Where the file system allows it the file has no name while it is
// written (O_TMPFILE): a process killed meanwhile leaves nothing behind.
// Elsewhere it is a hidden file with a short name of its own that tells
// whose it is, ".<program>.<process id>.<12 hex digits>" (the program's
// name cut to 32 bytes), which such a kill does leave; so the first Open of
// a later run in a folder (one per folder and process) removes the hidden
// files this program of this user left there whose process is gone, and
// nothing else. Either way the name is short, so a final name that fills
// NAME_MAX works as well as any.
//
// A commit gives the file its final name in the folder, in one of two ways:
//   CommitReplacing  whatever has the name is replaced atomically (by rename
//                    over it); a link there is replaced, not the file it
//                    names.
//   CommitNew        EEXIST when the name is taken at that moment, which
//                    nothing else may take meanwhile: what has the name
//                    stays as it was.
// A commit that fails leaves the name as it was and the file this object's,
// so the caller may commit again (under another name: "take (2).mp3") or
// Discard; Discard and the destructor leave no trace of an uncommitted file.
//
// A commit either keeps the descriptor open for Release, or closes it on
// the way: before the name appears wherever it can, so that a write error a
// file system reports only on close (NFS) fails the commit and the name
// stays as it was. A close that fails ends the file: it is removed, and
// IsOpen is false.
//
// The folder is opened once, by Open: every later step goes through that
// descriptor, so a folder renamed or replaced meanwhile does not move the
// file elsewhere.
//
// No fsync: a caller that needs the content on the disk syncs Descriptor()
// before the commit. One thread at a time; every call blocks on the file
// system.
#pragma once

#include "platform/posix/UniqueFd.h"

#include <sys/types.h>

#include <string>

class CUnnamedFile {
 public:
  // How the file is held while it is written.
  enum class Staging {
    unnamedWherePossible,  // no name where the file system allows it
    hiddenName,            // the short hidden name, as where it does not
  };
  // What a commit does with the descriptor.
  enum class AtCommit {
    keepOpen,  // it stays open, for Release
    close,     // it is closed before the name appears where it can be
  };

  CUnnamedFile() = default;
  ~CUnnamedFile() { Discard(); }
  CUnnamedFile(const CUnnamedFile&) = delete;
  CUnnamedFile& operator=(const CUnnamedFile&) = delete;

  // Makes the new file in the folder at `folder` (a path), with the
  // permissions `mode` less the umask (a file of an earlier Open is
  // discarded first). 0, or the errno that made it fail: ENOENT or ENOTDIR
  // when the folder is not there, EACCES when it cannot take a file...
  [[nodiscard]] int Open(const std::string& folder, mode_t mode, Staging staging = Staging::unnamedWherePossible);
  // The same in the folder open at `folder` (any descriptor of it, O_PATH
  // too), which stays the caller's.
  [[nodiscard]] int OpenIn(int folder, mode_t mode, Staging staging = Staging::unnamedWherePossible);
  // A file is held: opened, and neither committed nor discarded.
  bool IsOpen() const { return m_held; }
  // The descriptor to write through (-1 when there is none); it stays this
  // object's until Release.
  int Descriptor() const { return m_fd.Get(); }
  // The folder's descriptor (-1 when not open); it stays this object's.
  int Folder() const { return m_folder.Get(); }

  // Gives the file the name `name` (one component) in the folder; see the
  // top. 0, or the errno that made it fail: EEXIST from CommitNew when the
  // name is taken, EISDIR from CommitReplacing when a folder has it, EBADF
  // when no file is held...
  [[nodiscard]] int CommitReplacing(const std::string& name, AtCommit descriptor);
  [[nodiscard]] int CommitNew(const std::string& name, AtCommit descriptor);
  // The descriptor of a committed file that a commit kept open.
  UniqueFd Release();
  // Drops an uncommitted file, and closes whatever is open.
  void Discard();

 private:
  [[nodiscard]] int OpenHiddenName(mode_t mode);
  int LinkUnnamedAs(const std::string& name) const;
  [[nodiscard]] int OpenInFolder(UniqueFd folder, mode_t mode, Staging staging);
  [[nodiscard]] int NameUnnamed(const std::string& name, AtCommit descriptor);
  [[nodiscard]] int HideUnnamed();
  [[nodiscard]] int CloseHidden(AtCommit descriptor);
  [[nodiscard]] int RenameHidden(const std::string& name, bool replace);
  [[nodiscard]] int Committed();

  UniqueFd m_folder;
  UniqueFd m_fd;
  bool m_held = false;
  std::string m_hiddenName;  // the file's name while it has one
};
