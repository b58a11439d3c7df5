// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecoveryOffer.h"

#include "capture/RecoveryFolder.h"
#include "platform/win32/win32_debug.h"
#include "recorder/RecordingSave.h"
#include "recorder/TakeSaving.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

namespace RecoveryOffer {

// Goes through the recordings that RecoveryFolder finds, asking about each and acting on the
// answer before the next question. TakeSeconds and QuestionText word the question; for a save,
// StartOfRecoveryFile reads the start time from the file name, and RecordingSave::ThroughDialog
// calls back into TakeSaving::SaveLeftRecording. A later save's status replaces an earlier one's.
std::int64_t TakeSeconds(const WAVEFORMATEX& format, std::uint64_t dataBytes) {
  // The rate and the frame's size are what a player goes by; the header's
  // bytes a second are a claim of its own, which a file may get wrong.
  const std::uint64_t bytesPerSecond = std::uint64_t{format.nSamplesPerSec} * format.nBlockAlign;
  // A header with a zero rate or frame size would divide by zero below; its take counts as 0
  // seconds.
  if (bytesPerSecond == 0) return 0;
  // Half the divisor added first rounds to the nearest second: at 176400 bytes a second, 264600
  // bytes give (264600 + 88200) / 176400 = 2.
  return static_cast<std::int64_t>((dataBytes + bytesPerSecond / 2) / bytesPerSecond);
}

QString QuestionText(std::int64_t seconds) {
  return QCoreApplication::translate("RecoveryOffer", "发现未保存的录音 (%1 秒)，是否保存?").arg(seconds);
}

QDateTime StartOfRecoveryFile(const std::string& path) {
  static const QRegularExpression name(QStringLiteral("^recording-(\\d{8}-\\d{6})(-\\d+)?\\.wav$"));
  const QRegularExpressionMatch match = name.match(QFileInfo(QFile::decodeName(path.c_str())).fileName());
  if (!match.hasMatch()) return QDateTime();
  // Digits that form no real date, such as month 13, give an invalid time as well.
  return QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
}

QString OfferLeftRecordings(QWidget* parent, RecoveryQuestion& question, SaveFileDialog& dialog,
                            RecorderSettings& settings, ExportProgress& progress) {
  QString status;
  for (const auto& recording : RecoveryFolder::FindLeftRecordings()) {
    const std::int64_t seconds = TakeSeconds(recording->GetFormat(), recording->GetDataSize());
    switch (question.Ask(parent, QuestionText(seconds))) {
      case RecoveryQuestion::Answer::save: {
        QDateTime startedAt = StartOfRecoveryFile(recording->GetPath());
        if (!startedAt.isValid()) startedAt = QDateTime::currentDateTime();
        // The lambda may capture by reference because ThroughDialog calls it before returning. A
        // cancelled dialog sets the status too.
        status = RecordingSave::ThroughDialog(dialog, parent, settings, startedAt,
                                              [&](const std::string& fileName, int typeIndex) {
                                                return TakeSaving::SaveLeftRecording(*recording, fileName, typeIndex,
                                                                                     startedAt, progress, parent);
                                              })
                     .status;
        break;
      }
      case RecoveryQuestion::Answer::discard:
        // A failed removal is only traced, and the loop goes on to the next recording.
        if (int error = recording->Remove())
          DebugTrace("capture", "the discarded recording stays: %s: %s", recording->GetPath().c_str(),
                     std::strerror(error));
        break;
      case RecoveryQuestion::Answer::later:
        break;
    }
  }
  return status;
}

}  // namespace RecoveryOffer
