// SPDX-License-Identifier: GPL-3.0-or-later
// SaveFileDialog: the Recorder window's common file dialog in save mode.
//
// The window hands over a request: the filter in the common dialog's form
// ("description|pattern|description|pattern..."), the filter shown first,
// the folder the dialog opens in and the name it proposes there; it gets
// back the confirmed file name with the filter left selected, or nothing
// when the user cancelled. The dialog asks before it replaces a file. A test
// gives the window its own implementation to answer the dialog.
//
// Thread: the GUI thread; Ask() blocks in a modal loop until the user answers.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class QWidget;

struct SaveRequest {
  QString filter;
  int filterIndex = 0;
  QString folder;
  QString fileName;  // in `folder`, with the extension of the filter shown
};

struct SaveAnswer {
  QString path;
  int filterIndex = 0;
};

class SaveFileDialog {
 public:
  virtual ~SaveFileDialog() = default;
  virtual std::optional<SaveAnswer> Ask(QWidget* parent, const SaveRequest& request) = 0;
};

// The real dialog, a QFileDialog. A name typed without an extension gets the
// selected filter's; choosing another filter gives the proposed name that
// filter's extension.
class QtSaveFileDialog : public SaveFileDialog {
 public:
  std::optional<SaveAnswer> Ask(QWidget* parent, const SaveRequest& request) override;

  // "声音文件（*.wav)|*.wav" becomes Qt's "声音文件（*.wav) (*.wav)".
  static QStringList QtNameFilters(const QString& filter);
  // The extension of each filter, its first pattern's, without the dot.
  static QStringList Extensions(const QString& filter);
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
