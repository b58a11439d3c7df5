// SPDX-License-Identifier: GPL-3.0-or-later
// A take saved as a compressed type (SaveTypes.h): encoded from the
// recording's file with the converter's writer
// (platform/dshow/ffmpeg/CFfmpegAudioFileWriter.h) at the type's default
// setting, tagged with the file's name as its title and the day the take
// started, and read back once written: only a file that decodes to the
// take's length counts as saved. An existing target is replaced only then;
// a cancelled or failed export leaves no new file and the take as it was.
//
// Thread: any one thread at a time; blocks on encoding and the files. The
// take's file must be complete and stay unchanged meanwhile.
#pragma once

#include "wave/CFileError.h"
#include "wave/CWaveFileWriter.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <string>

struct TakeExportResult {
  enum class Kind { saved, cancelled, failed };
  Kind kind = Kind::failed;
  // For a file the system refused; none for another failure.
  std::optional<CFileError> error;
};

// `progress` hears how far it is, 0 to 1, and stops it by returning false.
using TakeExportProgress = std::function<bool(double done)>;

// Saves `take` as `target` (its bytes) of compressed type `typeIndex`.
TakeExportResult ExportTake(const CWaveFileWriter& take, const std::string& target, int typeIndex,
                            const QDateTime& startedAt, const TakeExportProgress& progress);
