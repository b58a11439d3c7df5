#include "converter/CConverterSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/audiotools/converter.conf");
}

QString ExistingPath(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path) ? path : QString(); }

}  // namespace

CConverterSettings CConverterSettings::Load() {
  const QSettings file(SettingsFile(), QSettings::IniFormat);
  CConverterSettings settings;
  settings.sourcePath = ExistingPath(file.value("source").toString());
  settings.outputFolder = QFileInfo(file.value("output").toString()).isDir() ? file.value("output").toString() : QString();
  settings.format = file.value("format").toString();
  settings.extension = file.value("extension").toString();
  settings.keepTree = file.value("keepTree", false).toBool();
  ParseExistingTargets(file.value("existing").toString().toUtf8(), settings.existing);
  return settings;
}

void CConverterSettings::Save() const {
  QSettings file(SettingsFile(), QSettings::IniFormat);
  file.setValue("source", sourcePath);
  file.setValue("output", outputFolder);
  file.setValue("format", format);
  file.setValue("extension", extension);
  file.setValue("keepTree", keepTree);
  file.setValue("existing", QString::fromUtf8(ExistingTargetsName(existing)));
}
