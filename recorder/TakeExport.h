// SPDX-License-Identifier: GPL-3.0-or-later
// A take saved as a compressed type (SaveTypes.h): encoded from the
// recording's file with the converter's encoder and muxer at the type's
// default setting (platform/dshow/ffmpeg/CFfmpegCheckedAudioFileWriter.h),
// tagged with the file's name as its title and the day the take started.
// Only a file that decodes to the take's length counts as saved: its
// packets are decoded while the take is encoded, and the finished file is
// read back to show that it holds every one of them. An existing target is
// replaced only then; through a link, the file it names, as for a WAV save.
// Until then the new file has no name where the file system allows it, else
// a hidden one of its own, never one that another file has; a cancelled or
// failed export leaves no new file and the take as it was.
//
// Thread: any one thread at a time; blocks on encoding and the files, with
// the reading of the take, the writing and the decoding on threads of its
// own. The take's file must be complete and stay unchanged meanwhile.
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
