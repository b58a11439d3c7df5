// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecordingSave.h"

#include "wave/CFileError.h"

#include <QCoreApplication>
#include <QFile>

namespace RecordingSave {

namespace {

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
    case CFileError::none:
    case CFileError::generic:
      break;
  }
  return QCoreApplication::translate("RecordingSave", "文件错误");
}

}  // namespace

QString ThroughDialog(SaveFileDialog& dialog, QWidget* parent, const Save& save) {
  const std::optional<QString> fileName = dialog.Ask(parent, Text(kFilter), kExtension);
  // Cancelled: the recording stays where it is, to be saved later.
  if (!fileName) return Text(kNotSavedStatus);
  try {
    return save(SavePathBytes(*fileName)) ? Text(kSavedStatus)
                                          : QCoreApplication::translate("RecordingSave", "保存失败");
  } catch (const CFileError& error) {
    return QCoreApplication::translate("RecordingSave", "保存失败: ") + CauseText(error.GetCause()) + QLatin1Char(' ') +
           QFile::decodeName(QByteArray::fromStdString(error.GetFileName()));
  }
}

}  // namespace RecordingSave
