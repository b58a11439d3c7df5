// SPDX-License-Identifier: GPL-3.0-or-later
// The save of a recording through the save dialog, as the Recorder window
// does it after Stop and for a recording left by an earlier run: the dialog
// in the recorder's form, the save under the confirmed name with an existing
// file replaced, and the status text that tells how it went.
//
// Thread: the GUI thread; blocks in the dialog and in the save.
#pragma once

#include "recorder/SaveFileDialog.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace RecordingSave {

// Shown translated (context "RecordingSave").
inline constexpr const char* kSavedStatus = QT_TRANSLATE_NOOP("RecordingSave", "完成录制...");
inline constexpr const char* kNotSavedStatus = QT_TRANSLATE_NOOP("RecordingSave", "录音未保存");
inline constexpr const char* kFilter = QT_TRANSLATE_NOOP("RecordingSave", "声音文件（*.wav)|*.wav");
inline const QString kExtension = QStringLiteral(".wav");

// Asks for a name and saves through `save`, given the name's bytes; `save`
// returns whether the file was written and may raise CFileError. Returns
// the status, in the program's language: kSavedStatus,
// kNotSavedStatus when the dialog was cancelled, "保存失败" for false and
// "保存失败: <cause> <file>" for a file error.
using Save = std::function<bool(const std::string& fileName)>;
QString ThroughDialog(SaveFileDialog& dialog, QWidget* parent, const Save& save);

}  // namespace RecordingSave
