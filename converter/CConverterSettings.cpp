// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CConverterSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Load and Save both take the path from here, so they cannot drift apart. GenericConfigLocation
// leaves out the application's name, so renaming the program does not move the file.
QString SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/audiotools/converter.conf");
}

// A path that is still there, else nothing.
QString Existing(const QString& path, bool folder) {
  // The test follows symbolic links, so a dangling one counts as gone. With `folder` set, a path
  // that now names a regular file also comes back empty.
  const QFileInfo info(path);
  return !path.isEmpty() && (folder ? info.isDir() : info.exists()) ? path : QString();
}

}  // namespace

CConverterSettings CConverterSettings::Load() {
  const QSettings file(SettingsFile(), QSettings::IniFormat);
  CConverterSettings settings;
  settings.sourcePath = Existing(file.value("source").toString(), false);
  settings.outputFolder = Existing(file.value("output").toString(), true);
  // Before there were types, every format was riff-mp3's.
  settings.type = file.value("type", settings.type).toString();
  settings.format = file.value("format").toString();
  settings.extension = file.value("extension").toString();
  settings.keepTree = file.value("keepTree", false).toBool();
  // A name this version does not know keeps the default.
  static_cast<void>(ParseExistingTargets(file.value("existing").toString().toUtf8(), settings.existing));
  static_cast<void>(ParseReplayGain(file.value("replayGain").toString().toUtf8(), settings.replayGain));
  return settings;
}

// The keys must match those Load reads, or a value silently falls back to its default. QSettings
// writes the file at the latest when `file` is destroyed, and no write error is reported to the
// caller.
void CConverterSettings::Save() const {
  QSettings file(SettingsFile(), QSettings::IniFormat);
  file.setValue("source", sourcePath);
  file.setValue("output", outputFolder);
  file.setValue("type", type);
  file.setValue("format", format);
  file.setValue("extension", extension);
  file.setValue("keepTree", keepTree);
  // Stored by name, so renumbering the enum does not change what a saved file means.
  file.setValue("existing", QString::fromUtf8(ExistingTargetsName(existing)));
  file.setValue("replayGain", QString::fromUtf8(ReplayGainName(replayGain)));
}
