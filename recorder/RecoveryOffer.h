// SPDX-License-Identifier: GPL-3.0-or-later
// The offer, at the Recorder window's start, of each recording that an
// earlier run left in the recovery folder (capture/RecoveryFolder.h): a
// crash, a kill, a closed window or a cancelled save dialog. Oldest first,
// the user is asked "发现未保存的录音 (N 秒)，是否保存?": Save goes through
// the save dialog (a cancelled dialog keeps the recording, as Later does),
// Discard deletes it, Later keeps it for the next start. Nothing is deleted
// but by Discard or by a save that put it in the user's place (and a take
// without audio, which the recovery folder removes as it looks). Only the
// user's own files are offered (RecoveryFolder::FindLeftRecordings), each
// with the length its audio has.
//
// Thread: the GUI thread; blocks in the question, the dialog and the save.
#pragma once

#include "platform/win32/win32_types.h"
#include "recorder/ExportProgress.h"
#include "recorder/RecorderSettings.h"
#include "recorder/RecoveryQuestion.h"
#include "recorder/SaveFileDialog.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

class QWidget;

namespace RecoveryOffer {

// A take's length in whole seconds, rounded (what the user remembers of
// it), from its rate and frame size: `dataBytes` of audio in `format`.
std::int64_t TakeSeconds(const WAVEFORMATEX& format, std::uint64_t dataBytes);

// The question's text for a recording of `seconds` seconds.
QString QuestionText(std::int64_t seconds);

// Asks about each recording left; the status text of the last save it
// tried, or an empty text when it saved none. The dialog opens where
// `settings` say, proposing a name by the time the recording started, and
// the folder and type answered are kept there; `progress` shows a save into a
// compressed type.
QString OfferLeftRecordings(QWidget* parent, RecoveryQuestion& question, SaveFileDialog& dialog,
                            RecorderSettings& settings, ExportProgress& progress);

// When the recording in the recovery file `path` started, by the name the
// recovery folder gave it ("recording-20250102-130405.wav"); invalid for
// another name.
QDateTime StartOfRecoveryFile(const std::string& path);

}  // namespace RecoveryOffer
