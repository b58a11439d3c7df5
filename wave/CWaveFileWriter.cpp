// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/CWaveFileWriter.h"

#include "platform/posix/CReplacementFile.h"
#include "platform/posix/CUnnamedFile.h"
#include "platform/posix/CopyFileData.h"
#include "platform/posix/WriteAll.h"
#include "wave/CFileError.h"
#include "wave/SaveTarget.h"
#include "wave/WaveHeader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Records a growing WAV file on disk, appending frames behind a header whose sizes are brought up
// to date only on WriteSizes. Create or Reopen must succeed first; both lock the file and set the
// state that the other methods share. Once the data would outgrow plain RIFF, the recording is
// rewritten as RF64. SaveAs moves the recording to its final name the first time and copies it
// after that. Most failures come back as errno values, while SaveAs and its helpers raise
// CFileError.
constexpr mode_t kPrivateFileMode = 0600;

// The folder of `path` and its name there.
std::string FolderOf(const std::string& path) {
  // The slash stays with the folder, so "/a.wav" gives "/" and not an empty path; a bare "a.wav"
  // gives ".".
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside `path`, readable and writable, and locked before a
// commit gives it a name under which a recorder that looks for left
// recordings would take it up.
int OpenNewFile(const std::string& path, CUnnamedFile& file) {
  if (int error = file.Open(FolderOf(path), kPrivateFileMode)) return error;
  if (::flock(file.Descriptor(), LOCK_EX) != 0) {
    // errno is kept before Discard, which may make system calls of its own.
    const int error = errno;
    file.Discard();
    return error;
  }
  return 0;
}

int ReadAt(int fd, void* into, std::size_t bytes, std::uint64_t offset) {
  char* next = static_cast<char*>(into);
  while (bytes > 0) {
    // pread takes its own offset and leaves the descriptor's position alone.
    ssize_t got = ::pread(fd, next, bytes, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // The end of the file before all bytes arrived is an error here, unlike in CFile::Read, so
    // success means the buffer is full.
    if (got == 0) return EIO;
    next += got;
    bytes -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return 0;
}

[[noreturn]] void ThrowSaveError(int error, const std::string& fileName) {
  throw CFileError(CFileError::CauseFromErrno(error), error, fileName);
}

int SyncData(int fd) {
  while (::fdatasync(fd) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

}  // namespace

int CWaveFileWriter::Create(const std::string& path, const WAVEFORMATEX& format) {
  // Any earlier recording is let go first, so a failed Create leaves the writer closed. The
  // members are set only after the last step that can fail.
  Close();
  if (!WaveHeader::IsWritableFormat(format)) return EINVAL;
  CUnnamedFile file;
  if (int error = OpenNewFile(path, file)) return error;
  // A size of 0 makes the file a complete, empty recording from the start.
  const auto header = WaveHeader::Canonical(format, 0);
  if (int error = WriteAll(file.Descriptor(), header.data(), header.size(), 0)) return error;
  if (int error = file.CommitNew(NameOf(path), CUnnamedFile::AtCommit::keepOpen)) return error;
  m_fd = file.Release();
  m_path = path;
  m_format = format;
  m_headerCurrent = true;
  return 0;
}

int CWaveFileWriter::Reopen(const std::string& path) {
  Close();
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return errno;
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  // With LOCK_NB a recording that another open file has locked is refused at once instead of
  // waited for.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return errno;

  BYTE bytes[WaveHeader::kRf64Size];
  const std::size_t got = static_cast<std::size_t>(std::min<off_t>(status.st_size, static_cast<off_t>(sizeof bytes)));
  if (int error = ReadAt(fd.Get(), bytes, got, 0)) return error;
  const std::optional<WaveHeader::Layout> layout = WaveHeader::Read(bytes, got);
  if (!layout || static_cast<std::uint64_t>(status.st_size) < layout->dataOffset) return EINVAL;
  const std::uint64_t onDisk = static_cast<std::uint64_t>(status.st_size) - layout->dataOffset;
  // The length of the file decides, not the size in its header, which may lag behind the data.
  // Only whole frames count: 1003 bytes with a block align of 4 give 250 frames, or 1000 bytes,
  // and the 3 left over become a tail to cut.
  const std::uint64_t dataSize = onDisk / layout->format.nBlockAlign * layout->format.nBlockAlign;
  if (!layout->rf64 && dataSize > WaveHeader::kRiffDataLimit) return EINVAL;

  m_fd = std::move(fd);
  m_path = path;
  m_format = layout->format;
  m_rf64 = layout->rf64;
  m_dataSize = dataSize;
  m_syncedSize = dataSize;
  // A header that states another size is rewritten by the next WriteSizes.
  m_headerCurrent = layout->dataSize == dataSize;
  m_tailPastData = onDisk != dataSize;
  return 0;
}

std::uint64_t CWaveFileWriter::DataOffset() const {
  return m_rf64 ? WaveHeader::kRf64Size : WaveHeader::kCanonicalSize;
}

int CWaveFileWriter::Append(const void* frames, std::size_t bytes) {
  if (!m_fd) return EBADF;
  if (bytes == 0) return 0;
  // The switch comes before the write, so a plain RIFF file never holds more data than its size
  // fields can state. It also changes DataOffset, which the write below relies on.
  if (!m_rf64 && m_dataSize + bytes > WaveHeader::RiffDataLimit())
    if (int error = SwitchToRf64()) return error;
  if (int error = WriteAll(m_fd.Get(), frames, bytes, static_cast<off_t>(DataOffset() + m_dataSize))) {
    // Part of the frames may have reached the file. m_dataSize stays put, so a retry writes over
    // them and WriteSizes otherwise cuts them off.
    m_tailPastData = true;
    return error;
  }
  m_dataSize += bytes;
  m_headerCurrent = false;
  return 0;
}

int CWaveFileWriter::WriteHeader() {
  if (m_rf64) {
    const auto header = WaveHeader::Rf64(m_format, m_dataSize);
    return WriteAll(m_fd.Get(), header.data(), header.size(), 0);
  }
  // The size fits a DWORD because Append changes to RF64 before the limit is passed and Reopen
  // refuses larger plain files.
  const auto header = WaveHeader::Canonical(m_format, static_cast<DWORD>(m_dataSize));
  return WriteAll(m_fd.Get(), header.data(), header.size(), 0);
}

int CWaveFileWriter::WriteSizes() {
  if (!m_fd) return EBADF;
  if (m_tailPastData) {
    // Leftover bytes go before the header is written, so that the file ends where the sizes say.
    if (::ftruncate(m_fd.Get(), static_cast<off_t>(DataOffset() + m_dataSize)) != 0) return errno;
    m_tailPastData = false;
  }
  if (m_headerCurrent) return 0;
  if (int error = WriteHeader()) return error;
  m_headerCurrent = true;
  return 0;
}

int CWaveFileWriter::Sync() {
  if (!m_fd) return EBADF;
  // Nothing was appended, cut or left stale since the last sync, so both disk flushes can be
  // spared.
  if (m_syncedSize == m_dataSize && m_headerCurrent && !m_tailPastData) return 0;
  // The data first, so that the header never claims bytes the disk may
  // not have; then the header itself.
  if (int error = SyncData(m_fd.Get())) return error;
  if (int error = WriteSizes()) return error;
  if (int error = SyncData(m_fd.Get())) return error;
  m_syncedSize = m_dataSize;
  return 0;
}

int CWaveFileWriter::SwitchToRf64() {
  // The new file is complete and on the disk before it takes the old one's
  // place in one rename; until then the old one is whole, and a failure
  // leaves it so.
  CUnnamedFile file;
  if (int error = OpenNewFile(m_path, file)) return error;
  const auto header = WaveHeader::Rf64(m_format, m_dataSize);
  int error = WriteAll(file.Descriptor(), header.data(), header.size(), 0);
  // The two headers differ in size, so the data has to move to a new offset and cannot stay where
  // it is.
  if (error == 0)
    error = CopyFileData(m_fd.Get(), WaveHeader::kCanonicalSize, file.Descriptor(), WaveHeader::kRf64Size, m_dataSize);
  if (error == 0) error = SyncData(file.Descriptor());
  if (error == 0) error = file.CommitReplacing(NameOf(m_path), CUnnamedFile::AtCommit::keepOpen);
  if (error != 0) return error;
  // From here on the writer works on the new file, whose lock was taken in OpenNewFile.
  m_fd = file.Release();
  m_rf64 = true;
  m_syncedSize = m_dataSize;
  m_headerCurrent = true;
  m_tailPastData = false;
  return 0;
}

int CWaveFileWriter::ReadData(std::uint64_t offset, void* into, std::size_t bytes) const {
  if (!m_fd) return EBADF;
  if (offset + bytes > m_dataSize) return EINVAL;
  return ReadAt(m_fd.Get(), into, bytes, DataOffset() + offset);
}

void CWaveFileWriter::SaveAs(const std::string& fileName) {
  if (!m_fd) ThrowSaveError(EBADF, fileName);
  // Whichever way the file is saved below, its header must already match the data.
  if (int error = WriteSizes()) ThrowSaveError(error, fileName);
  const SaveTarget target = ResolveSaveTarget(fileName);
  if (target.inPlace) {
    // A device or a pipe keeps no file: the recording stays where it is,
    // unsaved.
    CopyInPlace(fileName);
    return;
  }
  if (!m_saved) {
    // The mode is set before the rename, so the file never appears under its final name with the
    // private mode.
    if (::fchmod(m_fd.Get(), target.mode) != 0) ThrowSaveError(errno, fileName);
    if (::rename(m_path.c_str(), target.path.c_str()) == 0) {
      m_path = target.path;
      m_saved = true;
      return;
    }
    const int error = errno;
    ::fchmod(m_fd.Get(), kPrivateFileMode);
    // EXDEV means the target lies on another file system, where rename cannot reach; only then
    // does a first save go on to copy. The private mode has been put back by now.
    if (error != EXDEV) ThrowSaveError(error, fileName);
  }
  // Reached by each save after the first, and by a first save across file systems.
  CopyBeside(fileName, target.path);
  if (!m_saved) {
    // The copy is whole and on the disk: the original can go.
    ::unlink(m_path.c_str());
    m_path = target.path;
    m_saved = true;
  }
}

void CWaveFileWriter::CopyInPlace(const std::string& fileName) const {
  UniqueFd device(::open(fileName.c_str(), O_WRONLY | O_CLOEXEC));
  if (!device) ThrowSaveError(errno, fileName);
  // The output is written at its current position, since a pipe has no offsets. Header and data go
  // as one run from offset 0.
  if (int error = CopyFileData(m_fd.Get(), 0, device.Get(), kAtFilePosition, DataOffset() + m_dataSize))
    ThrowSaveError(error, fileName);
}

void CWaveFileWriter::CopyBeside(const std::string& fileName, const std::string& path) const {
  CReplacementFile copy;
  if (int error = copy.Open(path)) ThrowSaveError(error, fileName);
  if (int error = CopyFileData(m_fd.Get(), 0, copy.Descriptor(), 0, DataOffset() + m_dataSize))
    ThrowSaveError(error, fileName);
  // Before a first save removes the original, the copy must be on the disk.
  if (!m_saved)
    if (int error = SyncData(copy.Descriptor())) ThrowSaveError(error, fileName);
  // The target name changes hands only here, after the whole copy has succeeded.
  if (int error = copy.Commit()) ThrowSaveError(error, fileName);
}

int CWaveFileWriter::Remove() {
  if (!m_fd) return EBADF;
  int error = 0;
  // A saved recording belongs to the user and is kept; only an unsaved one is deleted. The writer
  // closes even when unlink fails.
  if (!m_saved && ::unlink(m_path.c_str()) != 0) error = errno;
  Close();
  return error;
}

// Resets every member for the next Create or Reopen. It writes nothing, so sizes that should be on
// the disk need a Sync beforehand.
void CWaveFileWriter::Close() {
  m_fd.Reset();
  m_path.clear();
  m_format = WAVEFORMATEX{};
  m_dataSize = 0;
  m_syncedSize = 0;
  m_headerCurrent = false;
  m_tailPastData = false;
  m_rf64 = false;
  m_saved = false;
}
