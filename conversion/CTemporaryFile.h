// CTemporaryFile: a new file beside a target path that takes the target's
// place only when it is complete.
//
// The file is made with a unique name in the target's folder (so that the
// final rename stays on one file system and is atomic) and belongs to this
// object: Commit renames it over the target; if Commit is never reached, the
// destructor removes it, so a failed write leaves neither a partial file nor
// a lost target. One thread at a time; every call blocks on the file system.
#pragma once

#include <string>

class CTemporaryFile {
 public:
  CTemporaryFile() = default;
  ~CTemporaryFile();
  CTemporaryFile(const CTemporaryFile&) = delete;
  CTemporaryFile& operator=(const CTemporaryFile&) = delete;

  // Creates the file, empty, for `target`, with the permissions that a new
  // file there would get (those of an existing target, else 0666 less the
  // umask). 0 when the folder cannot take a file.
  int Create(const std::string& target);
  // The open descriptor of the new file, for writing; -1 once closed.
  int Descriptor() const { return m_fd; }
  const std::string& Path() const { return m_path; }
  // Closes the descriptor, for when another writer opens the file by name.
  // 0 when closing reported a write error.
  int Close();
  // Closes it, gives it the permissions chosen by Create and renames it
  // over the target. 1 on success; on failure the file is removed and the
  // target left as it was.
  int Commit();

 private:
  void Discard();

  std::string m_path;
  std::string m_target;
  int m_fd = -1;
  unsigned m_mode = 0;
  bool m_pending = false;
};
