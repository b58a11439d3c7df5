// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/ReplayGainUpdate.h"

#include "platform/dshow/ErrnoResult.h"
#include "platform/dshow/ffmpeg/FfmpegAudioFileRewrite.h"
#include "platform/dshow/ffmpeg/FfmpegAudioTags.h"
#include "platform/dshow/ffmpeg/ReplayGainPatch.h"
#include "platform/posix/CReplacementFile.h"
#include "platform/posix/CopyFileData.h"
#include "platform/posix/UniqueFd.h"
#include "platform/win32/win32_debug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Whether `patch` lies within one page of the page cache.
bool WithinOnePage(const CFilePatch& patch) {
  const auto page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
  return !patch.bytes.empty() &&
         patch.offset / page == (patch.offset + static_cast<off_t>(patch.bytes.size()) - 1) / page;
}

// `patches` into a copy of the file open at `fd`, which then takes the
// place of the one at `path`.
HRESULT PatchThroughACopy(const std::string& path, int fd, const std::vector<CFilePatch>& patches) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return HResultFromErrno(errno);
  CReplacementFile copy;
  int error = copy.Open(path);
  if (error == 0) error = CopyFileData(fd, 0, copy.Descriptor(), 0, static_cast<std::uint64_t>(info.st_size));
  if (error == 0) error = WritePatches(copy.Descriptor(), patches);
  if (error == 0) error = copy.Commit();
  return error == 0 ? S_OK : HResultFromErrno(error);
}

}  // namespace

HRESULT UpdateReplayGain(const std::string& path, const CReplayGain& values) {
  const auto rewrite = [&] {
    return RewriteAudioFileTags(path, [&](CAudioTags& tags) {
      CReplayGain& gain = tags.replayGain;
      if (values.trackGain) gain.trackGain = values.trackGain;
      if (values.trackPeak) gain.trackPeak = values.trackPeak;
      if (values.albumGain) gain.albumGain = values.albumGain;
      if (values.albumPeak) gain.albumPeak = values.albumPeak;
    });
  };
  // A file that cannot be written in place (read-only) may still be
  // replaced by a copy: its folder decides.
  bool writable = true;
  UniqueFd file(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    writable = false;
    file = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  }
  struct stat info {};
  if (!file || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return rewrite();
  const std::optional<AudioFileType> type = AudioFileTypeOf(file.Get());
  if (!type) return rewrite();
  std::vector<CFilePatch> patches;
  const int error = PlanReplayGainPatches(file.Get(), *type, ReplayGainFields(values, *type), patches);
  if (error == EINVAL) {
    DebugTrace("ffmpeg", "%s has no ReplayGain fields to write over: it is written once more", path.c_str());
    return rewrite();
  }
  if (error != 0) return HResultFromErrno(error);
  if (patches.empty()) return S_OK;  // the type has no field for these values (Opus' peaks)

  // In place when one write does it, within one page: the file is one that
  // this batch wrote and gave its name moments ago, which nothing else has
  // reason to write, and the write changes bytes the file has, at their
  // place, taking no room. A page takes one write whole or not at all: a
  // failure leaves it as it was, and a process killed meanwhile leaves the
  // old bytes or the new, never part of a value or an Ogg page with a new
  // value and an old checksum. (Unsynced, the bytes are as durable as any
  // of the file's: the file's own commit does not sync either.) Bytes over
  // two pages could be cut apart by a kill between them: they go through a
  // copy.
  CFilePatch merged;
  if (int failure = MergePatches(file.Get(), patches, merged)) return HResultFromErrno(failure);
  if (!writable || !WithinOnePage(merged)) return PatchThroughACopy(path, file.Get(), patches);
  if (int failure = WritePatches(file.Get(), {merged})) return HResultFromErrno(failure);
  return S_OK;
}
