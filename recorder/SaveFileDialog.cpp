// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/SaveFileDialog.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/win32/win32_text.h"

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

// The entry of `folder` that Qt shows as `shown` (valid UTF-8 holding
// U+FFFD), when there is exactly one.
std::optional<std::string> EntryShownAs(const std::string& folder, const std::string& shown) {
  const QString text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  std::optional<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string name = entry.path().filename().native();
    if (QFile::decodeName(QByteArray::fromStdString(name)) != text) continue;
    if (found) return std::nullopt;
    found = name;
  }
  return found;
}

}  // namespace

QStringList QtSaveFileDialog::QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
  return filters;
}

std::optional<QString> QtSaveFileDialog::Ask(QWidget* parent, const QString& filter, const QString& defaultExtension) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(QtNameFilters(filter));
  QString suffix = defaultExtension;
  if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::string SavePathBytes(const QString& path) {
  const std::string text = Utf16ToUtf8(path.toStdU16String());
  if (text.find(kReplacementUtf8) == std::string::npos) return text;
  std::string resolved;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string component = text.substr(start, end - start);
    // The folder that holds the component: none before the first slash.
    const std::string folder = start > 0 && resolved.empty() ? std::string("/") : resolved;
    if (start > 0) resolved += '/';
    std::error_code error;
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
