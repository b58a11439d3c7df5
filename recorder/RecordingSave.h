// SPDX-License-Identifier: GPL-3.0-or-later
// The save of a recording through the save dialog, as the Recorder window
// does it after Stop, before a new recording or the end would leave a take
// unsaved, and for a recording left by an earlier run: the dialog opened in
// the folder last used with a name of its own for the take, the save under
// the confirmed name (the dialog asked before it replaces a file), and the
// status text that tells how it went.
//
// Thread: the GUI thread; blocks in the dialog and in the save.
#pragma once

#include "recorder/RecorderSettings.h"
#include "recorder/SaveFileDialog.h"
#include "wave/CFileError.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace RecordingSave {

// Shown translated (context "RecordingSave").
inline constexpr const char* kSavedStatus = QT_TRANSLATE_NOOP("RecordingSave", "完成录制...");
inline constexpr const char* kNotSavedStatus = QT_TRANSLATE_NOOP("RecordingSave", "录音未保存");

// "录音 2027-01-02 20-15-03.wav" ("Recording ..."): the name proposed for a
// take that started at `startedAt`, with `extension` (no dot).
QString ProposedName(const QDateTime& startedAt, const QString& extension);
// Where the dialog opens: `lastFolder` while it is a folder, else the
// desktop's music folder (XDG_MUSIC_DIR) when there is one, else home.
QString StartFolder(const QString& lastFolder);
// The request for a take that started at `startedAt`: every save type
// (SaveTypes.h), the one `settings` keep first, in StartFolder of theirs.
SaveRequest TakeRequest(const RecorderSettings& settings, const QDateTime& startedAt);

struct Outcome {
  enum class Result { saved, cancelled, failed };
  Result result = Result::cancelled;
  // kSavedStatus, kNotSavedStatus when the dialog was cancelled, "保存失败"
  // for false and "保存失败: <cause> <file>" for a file error, in the
  // program's language.
  QString status;
};

// "保存失败: <cause> <file>", in the program's language.
QString FailedStatus(const CFileError& error);

// Asks with TakeRequest and saves through `save`, given the name's bytes and
// the type chosen; `save` says how it went (cancelled: the user stopped an
// encoding, and the take stays as when the dialog was cancelled) and may
// raise CFileError. The folder and type answered are kept in `settings`.
using Save = std::function<Outcome::Result(const std::string& fileName, int typeIndex)>;
Outcome ThroughDialog(SaveFileDialog& dialog, QWidget* parent, RecorderSettings& settings, const QDateTime& startedAt,
                      const Save& save);

}  // namespace RecordingSave
