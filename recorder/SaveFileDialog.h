// SPDX-License-Identifier: GPL-3.0-or-later
// SaveFileDialog: the Recorder window's common file dialog in save mode.
//
// The window hands over a filter in the common dialog's form
// ("description|pattern|description|pattern...") and a default extension
// (".wav"), and gets back the confirmed file name, or nothing when the user
// cancelled. The dialog never asks whether an existing file may be replaced.
// A test gives the window its own implementation to answer the dialog.
//
// Thread: the GUI thread; Ask() blocks in a modal loop until the user answers.
#pragma once

#include <QString>

#include <optional>
#include <string>

class QWidget;

class SaveFileDialog {
 public:
  virtual ~SaveFileDialog() = default;
  virtual std::optional<QString> Ask(QWidget* parent, const QString& filter, const QString& defaultExtension) = 0;
};

// The real dialog, a QFileDialog.
class QtSaveFileDialog : public SaveFileDialog {
 public:
  std::optional<QString> Ask(QWidget* parent, const QString& filter, const QString& defaultExtension) override;

  // "声音文件（*.wav)|*.wav" becomes Qt's "声音文件（*.wav) (*.wav)".
  static QStringList QtNameFilters(const QString& filter);
};

// The bytes of the file that the dialog's answer `path` names, to open it by.
// File names are bytes, but Qt keeps them as text: a name that is not UTF-8
// (café in Latin-1, "caf\xE9") is shown and answered with U+FFFD for each
// byte it cannot read, and Qt's own conversion back (QFile::encodeName,
// UTF-8 whatever the locale) then names another file. So the text becomes
// UTF-8, lone surrogates U+DC80..U+DCFF the bytes they stand for (as the
// platform layer's text conversion keeps them), and a component holding
// U+FFFD that names nothing as it stands takes the bytes of the one entry of
// its folder that Qt shows under that text. A name typed anew is UTF-8.
// Blocks on the file system for names with U+FFFD only.
std::string SavePathBytes(const QString& path);
