// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecordingSave.h"

#include "recorder/SaveTypes.h"
#include "wave/CFileError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace RecordingSave {

namespace {

// Turns a take into a request for the save dialog, and the dialog's answer into a call of the
// caller's save function and a status text. ThroughDialog runs the whole path: TakeRequest builds
// the request, with StartFolder and ProposedName supplying its folder and name, and the answer's
// folder and type go back into the settings before the save runs. A CFileError raised by the save
// ends here as a failed Outcome worded by FailedStatus.
QString Text(const char* text) { return QCoreApplication::translate("RecordingSave", text); }

QString CauseText(CFileError::Cause cause) {
  switch (cause) {
    case CFileError::fileNotFound:
      return QCoreApplication::translate("RecordingSave", "找不到文件");
    case CFileError::accessDenied:
      return QCoreApplication::translate("RecordingSave", "拒绝访问");
    case CFileError::diskFull:
      return QCoreApplication::translate("RecordingSave", "磁盘已满");
    case CFileError::invalidFile:
      return QCoreApplication::translate("RecordingSave", "无效的文件");
    // Causes without a wording of their own leave the switch for the general text below.
    case CFileError::none:
    case CFileError::generic:
      break;
  }
  return QCoreApplication::translate("RecordingSave", "文件错误");
}

}  // namespace

QString ProposedName(const QDateTime& startedAt, const QString& extension) {
  // Hyphens in the time keep colons out of the name, which FAT and NTFS file names cannot hold.
  return QCoreApplication::translate("RecordingSave", "录音 %1")
             .arg(startedAt.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))) +
         QLatin1Char('.') + extension;
}

QString StartFolder(const QString& lastFolder) {
  // A kept folder that has since been removed or unmounted fails isDir() and falls through to the
  // music folder.
  if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) return lastFolder;
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (!music.isEmpty() && QFileInfo(music).isDir()) return music;
  return QDir::homePath();
}

SaveRequest TakeRequest(const RecorderSettings& settings, const QDateTime& startedAt) {
  // An unknown type name in the settings counts as type 0, so the index is in range for
  // SaveTypes() below.
  const int index = SaveTypeIndex(settings.saveType).value_or(0);
  SaveRequest request;
  request.filter = SaveTypesFilter();
  request.filterIndex = index;
  request.folder = StartFolder(settings.lastFolder);
  request.fileName =
      ProposedName(startedAt, QString::fromLatin1(SaveTypes()[static_cast<std::size_t>(index)].extension));
  return request;
}

QString FailedStatus(const CFileError& error) {
  return QCoreApplication::translate("RecordingSave", "保存失败: ") + CauseText(error.GetCause()) + QLatin1Char(' ') +
         QFile::decodeName(QByteArray::fromStdString(error.GetFileName()));
}

Outcome ThroughDialog(SaveFileDialog& dialog, QWidget* parent, RecorderSettings& settings, const QDateTime& startedAt,
                      const Save& save) {
  Outcome outcome;
  const std::optional<SaveAnswer> answer = dialog.Ask(parent, TakeRequest(settings, startedAt));
  // Cancelled: the recording stays where it is, to be saved later.
  if (!answer) {
    outcome.status = Text(kNotSavedStatus);
    return outcome;
  }
  // Kept before the save, so a failed or cancelled save still leaves the chosen folder and type
  // for the next dialog.
  settings.lastFolder = QFileInfo(answer->path).absolutePath();
  settings.saveType = SaveTypeName(answer->filterIndex);
  outcome.result = Outcome::Result::failed;
  try {
    outcome.result = save(SavePathBytes(answer->path), answer->filterIndex);
    switch (outcome.result) {
      case Outcome::Result::saved:
        outcome.status = Text(kSavedStatus);
        break;
      case Outcome::Result::cancelled:
        outcome.status = Text(kNotSavedStatus);
        break;
      case Outcome::Result::failed:
        outcome.status = QCoreApplication::translate("RecordingSave", "保存失败");
        break;
    }
  } catch (const CFileError& error) {
    // The exception came before `save` could return a result, so the result is set here.
    outcome.result = Outcome::Result::failed;
    outcome.status = FailedStatus(error);
  }
  return outcome;
}

}  // namespace RecordingSave
