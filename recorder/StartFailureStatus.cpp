// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/StartFailureStatus.h"

#include "recorder/DisplayText.h"

#include <QCoreApplication>

// Chooses the reason as a marked but still untranslated literal, then looks it up at run time
// together with the "%1: %2" pattern and joins it to the NotStarted text.
QString StartFailureStatus(WaveRecord::StartFailure failure) {
  const char* why = nullptr;
  switch (failure) {
    case WaveRecord::StartFailure::noServer:
      why = QT_TRANSLATE_NOOP("StartFailureStatus", "没有声音服务器");
      break;
    case WaveRecord::StartFailure::sourceMissing:
      // The window says so on a pick too, in the same words.
      return DisplayText::StatusText(DisplayText::Status::SourceMissing);
    case WaveRecord::StartFailure::folderNotWritable:
      why = QT_TRANSLATE_NOOP("StartFailureStatus", "录音文件夹无法写入");
      break;
    case WaveRecord::StartFailure::diskFull:
      why = QT_TRANSLATE_NOOP("StartFailureStatus", "磁盘已满");
      break;
    // Both leave `why` null, so the bare NotStarted text is returned with no colon after it.
    case WaveRecord::StartFailure::refused:
    case WaveRecord::StartFailure::none:
      break;
  }
  const QString notStarted = DisplayText::StatusText(DisplayText::Status::NotStarted);
  if (why == nullptr) return notStarted;
  // The two-argument arg() fills both places in one pass, so a "%2" inside the first text stays as
  // it is.
  return QCoreApplication::translate("StartFailureStatus", "%1: %2")
      .arg(notStarted, QCoreApplication::translate("StartFailureStatus", why));
}
