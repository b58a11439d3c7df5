// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecoveryOffer.h"

#include "capture/RecoveryFolder.h"
#include "platform/win32/win32_debug.h"
#include "recorder/RecordingSave.h"

#include <QCoreApplication>

#include <cstring>

namespace RecoveryOffer {

QString QuestionText(std::int64_t seconds) {
  return QCoreApplication::translate("RecoveryOffer", "发现未保存的录音 (%1 秒)，是否保存?").arg(seconds);
}

QString OfferLeftRecordings(QWidget* parent, RecoveryQuestion& question, SaveFileDialog& dialog) {
  QString status;
  for (const auto& recording : RecoveryFolder::FindLeftRecordings()) {
    const WAVEFORMATEX& format = recording->GetFormat();
    // Whole seconds, rounded: what the user remembers of a take.
    const std::uint64_t rate = format.nAvgBytesPerSec;
    const auto seconds = static_cast<std::int64_t>((recording->GetDataSize() + rate / 2) / rate);
    switch (question.Ask(parent, QuestionText(seconds))) {
      case RecoveryQuestion::Answer::save:
        status = RecordingSave::ThroughDialog(dialog, parent, [&](const std::string& fileName) {
          recording->SaveAs(fileName);
          return true;
        });
        break;
      case RecoveryQuestion::Answer::discard:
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
