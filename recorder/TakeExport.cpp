// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/TakeExport.h"

#include "platform/com/com_base.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioDecoder.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioFileWriter.h"
#include "platform/win32/win32_debug.h"
#include "recorder/SaveTypes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The take goes to the encoder a second of CD audio at a time.
constexpr std::size_t kChunkBytes = 176400;
// Encoding is this share of the work, the check of what it wrote the rest.
constexpr double kEncodingShare = 0.9;
// A written file's length may differ from the take's by its codec's
// rounding to its own rate; more is audio lost or added.
constexpr double kLengthSlackSeconds = 0.002;

TakeExportResult Failed(HRESULT hr, const std::string& target) {
  TakeExportResult result;
  switch (hr) {
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
      result.error.emplace(CFileError::diskFull, -1, target);
      break;
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED):
      result.error.emplace(CFileError::accessDenied, -1, target);
      break;
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
      result.error.emplace(CFileError::fileNotFound, -1, target);
      break;
    default:
      DebugTrace("capture", "the take's export failed: %s: 0x%08x", target.c_str(), static_cast<unsigned>(hr));
      break;
  }
  return result;
}

// The seconds of audio `path` decodes to, `expected` of them reported as
// the rest of the work; a negative number when it does not decode whole,
// nothing when `progress` stopped it.
std::optional<double> DecodedSeconds(const std::string& path, double expected, const TakeExportProgress& progress) {
  CFfmpegAudioDecoder decoder;
  if (FAILED(decoder.Open(path))) return -1;
  const WAVEFORMATEX format = decoder.Format();
  if (format.nAvgBytesPerSec == 0) return -1;
  std::uint64_t bytes = 0;
  for (;;) {
    const double seconds = static_cast<double>(bytes) / format.nAvgBytesPerSec;
    if (!progress(kEncodingShare + (1 - kEncodingShare) * std::min(1.0, seconds / std::max(expected, 1e-9))))
      return std::nullopt;
    std::span<const BYTE> pcm;
    const HRESULT hr = decoder.Read(pcm);
    if (FAILED(hr)) return -1;
    if (hr == S_FALSE) break;
    bytes += pcm.size();
  }
  if (decoder.EndCheck() != S_FALSE) return -1;
  return static_cast<double>(bytes) / format.nAvgBytesPerSec;
}

// Where the file is written before it is checked: beside the target,
// hidden, so that an existing target is replaced only by a file that holds
// the whole take.
std::string CheckedName(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, start) + "." + target.substr(start) + ".saving";
}

void RemoveUnchecked(const std::string& path) {
  if (std::remove(path.c_str()) != 0 && errno != ENOENT)
    DebugTrace("capture", "the unchecked file stays: %s: %s", path.c_str(), std::strerror(errno));
}

}  // namespace

TakeExportResult ExportTake(const CWaveFileWriter& take, const std::string& target, int typeIndex,
                            const QDateTime& startedAt, const TakeExportProgress& progress) {
  const SaveType& type = SaveTypeAt(typeIndex);
  if (!type.encoded) return {};
  CAudioTags tags;
  tags.title = QFileInfo(QFile::decodeName(target.c_str())).completeBaseName().toStdString();
  tags.date = startedAt.date().toString(Qt::ISODate).toStdString();
  const WAVEFORMATEX& format = take.GetFormat();
  const std::string checked = CheckedName(target);
  CFfmpegAudioFileWriter writer;
  if (const HRESULT hr =
          writer.Open(checked, DefaultAudioFileSetting(*type.encoded), CWaveFormatBlock(format, {}), tags);
      FAILED(hr))
    return Failed(hr, target);

  const std::uint64_t total = take.GetDataSize();
  std::vector<BYTE> chunk(kChunkBytes - kChunkBytes % format.nBlockAlign);
  for (std::uint64_t done = 0; done < total;) {
    if (!progress(kEncodingShare * static_cast<double>(done) / static_cast<double>(total))) {
      writer.Discard();
      return {TakeExportResult::Kind::cancelled, std::nullopt};
    }
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), total - done));
    if (const int error = take.ReadData(done, chunk.data(), bytes)) {
      DebugTrace("capture", "the take cannot be read: %s: %s", take.GetPath().c_str(), std::strerror(error));
      return {};
    }
    if (const HRESULT hr = writer.Write(std::span<const BYTE>(chunk.data(), bytes)); FAILED(hr))
      return Failed(hr, target);
    done += bytes;
  }
  if (const HRESULT hr = writer.Finish(); FAILED(hr)) return Failed(hr, target);

  // Only a file that holds the whole take stands for it.
  const double takeSeconds = static_cast<double>(total) / format.nAvgBytesPerSec;
  const std::optional<double> written = DecodedSeconds(checked, takeSeconds, progress);
  if (!written) {
    RemoveUnchecked(checked);
    return {TakeExportResult::Kind::cancelled, std::nullopt};
  }
  if (std::fabs(*written - takeSeconds) > kLengthSlackSeconds + 1.0 / format.nSamplesPerSec) {
    DebugTrace("capture", "the saved file decodes to %.3f s, not %.3f s: %s", *written, takeSeconds, target.c_str());
    RemoveUnchecked(checked);
    return {};
  }
  if (std::rename(checked.c_str(), target.c_str()) != 0) {
    const int error = errno;
    RemoveUnchecked(checked);
    return {TakeExportResult::Kind::failed, CFileError(CFileError::CauseFromErrno(error), error, target)};
  }
  return {TakeExportResult::Kind::saved, std::nullopt};
}
