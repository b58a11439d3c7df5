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

class QWidget;

class SaveFileDialog {
 public:
  virtual ~SaveFileDialog() = default;
  virtual std::optional<QString> Ask(QWidget* parent, const QString& filter,
                                     const QString& defaultExtension) = 0;
};

// The real dialog, a QFileDialog.
class QtSaveFileDialog : public SaveFileDialog {
 public:
  std::optional<QString> Ask(QWidget* parent, const QString& filter,
                             const QString& defaultExtension) override;

  // "声音文件（*.wav)|*.wav" becomes Qt's "声音文件（*.wav) (*.wav)".
  static QStringList QtNameFilters(const QString& filter);
};
