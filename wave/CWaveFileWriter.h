// SPDX-License-Identifier: GPL-3.0-or-later
// CWaveFileWriter: a PCM WAV file that grows as audio arrives and can be read
// at every moment. While its data fits the 32-bit RIFF sizes it is the
// canonical 44-byte-header file, byte for byte; past them it becomes RF64
// (wave/WaveHeader.h), once, by writing the longer header and the data so
// far into a new file beside it that takes its place.
//
// Sizes: Append leaves the header as it was; Sync makes it follow the data,
// so after a crash the file holds a valid WAV of everything up to the last
// Sync. Reopen takes up a file that an earlier writer left, with the data
// size that the file's length gives, whatever its header says.
//
// Lock: the file is locked (flock, exclusive) while a writer holds it, so
// that another process can tell a file being written from one left behind.
//
// Saving: SaveAs puts the file in the place of a name the user chose. The
// first save moves it there by rename when both are on one file system,
// else copies it (through CReplacementFile, so an existing file there is
// replaced only by a complete one) and removes the original; a later save
// copies again, from the file where the first put it.
//
// One thread at a time; every call blocks on the file system. Errors are
// errno values, except SaveAs, which raises CFileError as CWave::SaveAs does.
#pragma once

#include "platform/posix/UniqueFd.h"
#include "platform/win32/win32_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CWaveFileWriter {
 public:
  CWaveFileWriter() = default;
  CWaveFileWriter(const CWaveFileWriter&) = delete;
  CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

  // Makes the new file `path` (mode 0600; EEXIST when the name is taken)
  // with the header of no data, and locks it.
  [[nodiscard]] int Create(const std::string& path, const WAVEFORMATEX& format);
  // Opens the file an earlier writer left at `path` and locks it:
  // EWOULDBLOCK when another writer holds it, EINVAL when it holds neither
  // header of this system or a data size its header cannot express, ELOOP
  // when `path` is a link. Trailing bytes short of a frame do not count.
  [[nodiscard]] int Reopen(const std::string& path);
  bool IsOpen() const { return static_cast<bool>(m_fd); }

  // Adds whole frames at the end of the data. On failure the data stays as
  // it was before the call (the header's sizes never take in a part of it).
  [[nodiscard]] int Append(const void* frames, std::size_t bytes);
  // Syncs the data to the disk (fdatasync), writes the header's sizes for it
  // and syncs again. Nothing when nothing changed since the last Sync.
  [[nodiscard]] int Sync();
  // Writes the header's sizes for the data, without waiting for the disk.
  [[nodiscard]] int WriteSizes();

  // Reads `bytes` bytes of the data from `offset` (into the data).
  [[nodiscard]] int ReadData(std::uint64_t offset, void* into, std::size_t bytes) const;

  // See the top. The sizes are written first. Raises CFileError with the
  // name as given when the file cannot be put there; the file then stays
  // where it was, and an existing file of that name as it was.
  void SaveAs(const std::string& fileName);
  // A save has put the file in a place of the user's.
  bool IsSaved() const { return m_saved; }
  // Deletes the file, unless a save put it in a place of the user's, and
  // closes it.
  [[nodiscard]] int Remove();
  // Closes the file, which stays, and releases the lock.
  void Close();

  const std::string& GetPath() const { return m_path; }
  const WAVEFORMATEX& GetFormat() const { return m_format; }
  std::uint64_t GetDataSize() const { return m_dataSize; }
  bool IsRf64() const { return m_rf64; }
  // The descriptor, for asking about its file system; it stays this
  // object's.
  int Descriptor() const { return m_fd.Get(); }

 private:
  std::uint64_t DataOffset() const;
  [[nodiscard]] int WriteHeader();
  [[nodiscard]] int SwitchToRf64();
  // The whole file into the device or pipe `fileName`.
  void CopyInPlace(const std::string& fileName) const;
  // The whole file into a new one that replaces `path` once complete.
  void CopyBeside(const std::string& fileName, const std::string& path) const;

  UniqueFd m_fd;
  std::string m_path;
  WAVEFORMATEX m_format{};
  std::uint64_t m_dataSize = 0;
  std::uint64_t m_syncedSize = 0;
  bool m_headerCurrent = false;
  // The file may hold bytes past the data: a part of a failed Append, or of
  // a frame an earlier writer did not finish.
  bool m_tailPastData = false;
  bool m_rf64 = false;
  bool m_saved = false;
};
