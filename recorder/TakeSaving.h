// SPDX-License-Identifier: GPL-3.0-or-later
// A take saved under the name and type the user gave: WAV by putting the
// recording's own file there, a compressed type by encoding it
// (TakeExport.h) while `progress` shows how far that is, the recording's
// file deleted once the new file holds the whole take. The same for the
// take of a WaveRecord (the window's, the command line's) and for one an
// earlier run left in the recovery folder.
//
// Thread: the thread of `progress`, the GUI thread for the window's; blocks
// in the save. Raises CFileError for a file the system refused, the take
// kept then.
#pragma once

#include "capture/WaveRecord.h"
#include "recorder/ExportProgress.h"
#include "recorder/RecordingSave.h"
#include "wave/CWaveFileWriter.h"

#include <QDateTime>

#include <string>

class QWidget;

namespace TakeSaving {

using Result = RecordingSave::Outcome::Result;

Result SaveRecording(WaveRecord& record, const std::string& fileName, int typeIndex, const QDateTime& startedAt,
                     ExportProgress& progress, QWidget* parent);
Result SaveLeftRecording(CWaveFileWriter& recording, const std::string& fileName, int typeIndex,
                         const QDateTime& startedAt, ExportProgress& progress, QWidget* parent);

}  // namespace TakeSaving
