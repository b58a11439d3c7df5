#include "recorder/RecoveryOffer.h"

#include "capture/RecoveryFolder.h"
#include "recorder/RecordingSave.h"

namespace RecoveryOffer {

QString QuestionText(std::int64_t seconds) {
  return QStringLiteral("发现未保存的录音 (") + QString::number(seconds) + QStringLiteral(" 秒)，是否保存?");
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
        recording->Remove();
        break;
      case RecoveryQuestion::Answer::later:
        break;
    }
  }
  return status;
}

}  // namespace RecoveryOffer
