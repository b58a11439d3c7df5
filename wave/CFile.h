// SPDX-License-Identifier: GPL-3.0-or-later
// A file opened by name, closed by its destructor. Blocking calls; every
// failure raises CFileError with the cause from errno and the file's name.
#pragma once

#include "platform/posix/CReplacementFile.h"
#include "platform/posix/UniqueFd.h"

#include <cstddef>
#include <string>

class CFile {
 public:
  enum class Mode {
    read,         // an existing file
    write,        // an existing file, truncated; never created
    createWrite,  // a new file (fails when the name exists)
    replace,      // a new file beside the name, which takes its place at Close
                  // and is dropped, leaving no trace, when Close is not reached
  };

  CFile(const std::string& fileName, Mode mode);
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Writes all `size` bytes or raises.
  void Write(const void* data, std::size_t size);
  // Writes both pieces, one after the other, in as few calls as it can.
  void Write(const void* first, std::size_t firstSize, const void* second, std::size_t secondSize);
  // Reads up to `size` bytes; fewer only at the end of the file.
  [[nodiscard]] std::size_t Read(void* data, std::size_t size);
  // Bytes from the position to the end, or -1 when the file has no length
  // (a pipe or a device).
  long long GetRemainingLength() const;
  // Moves the position forward by `count` bytes; returns how many there
  // were (fewer only at the end of a stream).
  long long Skip(long long count);
  // Flushes and closes, and a replacing file takes the name's place; raises
  // when the data may not have reached the file (a replaced file is then
  // left as it was).
  void Close();

  const std::string& GetFileName() const { return m_fileName; }
  int GetDescriptor() const { return m_replacement.IsOpen() ? m_replacement.Descriptor() : m_fd.Get(); }

 private:
  [[noreturn]] void Throw(int error) const;

  std::string m_fileName;
  UniqueFd m_fd;
  CReplacementFile m_replacement;  // the file of Mode::replace
};
