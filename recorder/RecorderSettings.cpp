// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecorderSettings.h"

#include "recorder/SaveTypes.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <initializer_list>

namespace {

// Load and Save share this one INI path, so what one run writes the next reads back. Load starts
// from the struct's defaults and lets a stored number, folder or save type replace its default
// only after a check, while the delay text is taken as it stands. Save writes the fields
// unchecked, so the screening happens on reading.
QString SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/audiotools/recorder.conf");
}

// The stored number when it is one of `allowed`, else `fallback`.
std::int32_t OneOf(const QSettings& file, const char* key, std::initializer_list<std::int32_t> allowed,
                   std::int32_t fallback) {
  // A missing or non-numeric value converts to 0, which is an allowed source item, so the list
  // alone would not catch it; ok does.
  bool ok = false;
  const int value = file.value(key).toInt(&ok);
  return ok && std::find(allowed.begin(), allowed.end(), value) != allowed.end() ? value : fallback;
}

}  // namespace

RecorderSettings RecorderSettings::Load() {
  const QSettings file(SettingsFile(), QSettings::IniFormat);
  RecorderSettings settings;
  settings.channels = OneOf(file, "channels", {1, 2}, settings.channels);
  // A stored 96000 is not in the list, so the rate stays at 8000.
  settings.samplesPerSec = OneOf(file, "rate", {8000, 11025, 22050, 44100, 48000}, settings.samplesPerSec);
  settings.bitsPerSample = OneOf(file, "bits", {8, 16}, settings.bitsPerSample);
  settings.sourceItem = OneOf(file, "source", {0, 1, 2, 3, 4, 5}, settings.sourceItem);
  settings.delay = file.value("delay").toString();
  const QString folder = file.value("folder").toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) settings.lastFolder = folder;
  const QString type = file.value("type").toString();
  if (SaveTypeIndex(type)) settings.saveType = type;
  return settings;
}

void RecorderSettings::Save() const {
  QSettings file(SettingsFile(), QSettings::IniFormat);
  file.setValue("channels", channels);
  file.setValue("rate", samplesPerSec);
  file.setValue("bits", bitsPerSample);
  file.setValue("source", sourceItem);
  file.setValue("delay", delay);
  file.setValue("folder", lastFolder);
  file.setValue("type", saveType);
}
