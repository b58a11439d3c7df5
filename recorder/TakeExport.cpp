// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/TakeExport.h"

#include "platform/com/com_base.h"
#include "platform/dshow/ffmpeg/CFfmpegCheckedAudioFileWriter.h"
#include "platform/posix/PermittedLink.h"
#include "platform/win32/win32_debug.h"
#include "recorder/SaveTypes.h"
#include "recorder/TakeReadAhead.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace {

// Encoding is this share of the work, the reading back of what it wrote
// (a demuxer's pass) the rest.
constexpr double kEncodingShare = 0.97;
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

}  // namespace

TakeExportResult ExportTake(const CWaveFileWriter& take, const std::string& target, int typeIndex,
                            const QDateTime& startedAt, const TakeExportProgress& progress) {
  const SaveType& type = SaveTypeAt(typeIndex);
  if (!type.encoded) return {};
  CAudioTags tags;
  tags.title = QFileInfo(QFile::decodeName(target.c_str())).completeBaseName().toStdString();
  tags.date = startedAt.date().toString(Qt::ISODate).toStdString();
  const WAVEFORMATEX& format = take.GetFormat();
  // Through a link the file it names is saved, as a take saved as WAV is.
  CFfmpegCheckedAudioFileWriter writer;
  if (const HRESULT hr = writer.Open(FollowPermittedLinks(target), DefaultAudioFileSetting(*type.encoded),
                                     CWaveFormatBlock(format, {}), tags);
      FAILED(hr))
    return Failed(hr, target);

  const std::uint64_t total = take.GetDataSize();
  TakeReadAhead reader(take);
  for (std::uint64_t done = 0; done < total;) {
    if (!progress(kEncodingShare * static_cast<double>(done) / static_cast<double>(total)))
      return {TakeExportResult::Kind::cancelled, std::nullopt};
    const TakeReadAhead::Chunk chunk = reader.Next();
    if (chunk.error) {
      DebugTrace("capture", "the take cannot be read: %s: %s", take.GetPath().c_str(), std::strerror(chunk.error));
      return {};
    }
    if (const HRESULT hr = writer.Write(chunk.bytes); FAILED(hr)) return Failed(hr, target);
    done += chunk.bytes.size();
  }
  // Only a file that holds the whole take stands for it.
  const HRESULT finished =
      writer.Finish([&](double read) { return progress(kEncodingShare + (1 - kEncodingShare) * read); });
  if (finished == S_FALSE) return {TakeExportResult::Kind::cancelled, std::nullopt};
  if (FAILED(finished)) return Failed(finished, target);
  const double takeSeconds = static_cast<double>(total) / format.nAvgBytesPerSec;
  if (std::fabs(writer.DecodedSeconds() - takeSeconds) > kLengthSlackSeconds + 1.0 / format.nSamplesPerSec) {
    DebugTrace("capture", "the saved file decodes to %.3f s, not %.3f s: %s", writer.DecodedSeconds(), takeSeconds,
               target.c_str());
    return {};
  }
  if (const HRESULT hr = writer.Commit(); FAILED(hr)) return Failed(hr, target);
  return {TakeExportResult::Kind::saved, std::nullopt};
}
