// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/SaveFileDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/win32/win32_text.h"

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD
// QFileDialog's own question, which Qt's translations hold.
const char* const kReplaceQuestion = "%1 already exists.\nDo you want to replace it?";

// The entry of `folder` that Qt shows as `shown` (valid UTF-8 holding
// U+FFFD), when there is exactly one.
std::optional<std::string> EntryShownAs(const std::string& folder, const std::string& shown) {
  const QString text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  std::optional<std::string> found;
  std::error_code error;
  // With an error code passed, a folder that cannot be opened gives an end iterator, so the search
  // finds nothing.
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string name = entry.path().filename().native();
    if (QFile::decodeName(QByteArray::fromStdString(name)) != text) continue;
    // Two entries can look alike: "caf\xE9" and "caf\xE8" both show as "caf" and U+FFFD. Nothing
    // is returned then, rather than a guess at one of them.
    if (found) return std::nullopt;
    found = name;
  }
  return found;
}

}  // namespace

QStringList QtSaveFileDialog::QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken in pairs, so a last part without a partner is dropped. "Sound|*.wav;*.mp3"
  // becomes "Sound (*.wav *.mp3)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
  return filters;
}

QStringList QtSaveFileDialog::Extensions(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList extensions;
  for (qsizetype i = 1; i < parts.size(); i += 2) {
    QString pattern = parts[i].section(QLatin1Char(';'), 0, 0);
    extensions << pattern.remove(0, pattern.indexOf(QLatin1Char('.')) + 1);
  }
  return extensions;
}

std::optional<SaveAnswer> QtSaveFileDialog::Ask(QWidget* parent, const SaveRequest& request) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(request.filter);
  const QStringList extensions = Extensions(request.filter);
  dialog.setNameFilters(filters);
  const int shown = request.filterIndex >= 0 && request.filterIndex < filters.size() ? request.filterIndex : 0;
  if (!filters.isEmpty()) dialog.selectNameFilter(filters[shown]);
  if (shown < extensions.size()) dialog.setDefaultSuffix(extensions[shown]);
  if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    const qsizetype index = filters.indexOf(filter);
    if (index < 0 || index >= extensions.size()) return;
    dialog.setDefaultSuffix(extensions[index]);
    // The proposed name, or what the user made of it, in the new type.
    const QStringList selected = dialog.selectedFiles();
    if (selected.isEmpty()) return;
    const QFileInfo typed(selected.constFirst());
    if (typed.fileName().isEmpty()) return;
    dialog.selectFile(typed.completeBaseName() + QLatin1Char('.') + extensions[index]);
  });
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    // Qt asks about the file its text names. A name that is not UTF-8 names
    // another file for Qt than for the save (SavePathBytes): Qt saw none and
    // did not ask, so the question is asked here, in Qt's own words.
    if (QFileInfo::exists(path) || !std::filesystem::exists(SavePathBytes(path)) ||
        QMessageBox::warning(
            &dialog, dialog.windowTitle(),
            QCoreApplication::translate("QFileDialog", kReplaceQuestion).arg(QFileInfo(path).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
      return SaveAnswer{path, static_cast<int>(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
  }
}

std::string SavePathBytes(const QString& path) {
  const std::string text = Utf16ToUtf8(path.toStdU16String());
  if (text.find(kReplacementUtf8) == std::string::npos) return text;
  std::string resolved;
  // The bound is inclusive so that a trailing slash survives: for "a/" the last round starts at 2,
  // the text's size, and adds the slash with an empty component.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string component = text.substr(start, end - start);
    // The folder that holds the component: none before the first slash.
    const std::string folder = start > 0 && resolved.empty() ? std::string("/") : resolved;
    if (start > 0) resolved += '/';
    std::error_code error;
    // A name that exists as it stands is kept, since U+FFFD may really be part of it.
    // symlink_status does not follow links, so a dangling link counts as existing too.
    if (component.find(kReplacementUtf8) != std::string::npos &&
        !std::filesystem::exists(std::filesystem::symlink_status(resolved + component, error))) {
      if (std::optional<std::string> entry = EntryShownAs(folder, component))
        resolved += *entry;
      else
        resolved += component;
    } else {
      resolved += component;
    }
    start = end + 1;
  }
  return resolved;
}
