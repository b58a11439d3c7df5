#include "recorder/RecordingSave.h"

#include "wave/CFileError.h"

#include <QFile>

namespace RecordingSave {

namespace {

QString CauseText(CFileError::Cause cause) {
  switch (cause) {
    case CFileError::fileNotFound: return QStringLiteral("找不到文件");
    case CFileError::accessDenied: return QStringLiteral("拒绝访问");
    case CFileError::diskFull: return QStringLiteral("磁盘已满");
    case CFileError::invalidFile: return QStringLiteral("无效的文件");
    case CFileError::none:
    case CFileError::generic: break;
  }
  return QStringLiteral("文件错误");
}

}  // namespace

QString ThroughDialog(SaveFileDialog& dialog, QWidget* parent, const Save& save) {
  const std::optional<QString> fileName = dialog.Ask(parent, kFilter, kExtension);
  // Cancelled: the recording stays where it is, to be saved later.
  if (!fileName) return kNotSavedStatus;
  try {
    return save(SavePathBytes(*fileName)) ? kSavedStatus : QStringLiteral("保存失败");
  } catch (const CFileError& error) {
    return QStringLiteral("保存失败: ") + CauseText(error.GetCause()) + QLatin1Char(' ') +
           QFile::decodeName(QByteArray::fromStdString(error.GetFileName()));
  }
}

}  // namespace RecordingSave
