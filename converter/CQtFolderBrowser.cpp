// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CQtFolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// A folder dialog that also shows files and takes a chosen file as it is;
// the plain folder mode would refuse it.
class CFolderOrFileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty() && QFileInfo(chosen.first()).isFile()) {
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }
};

}  // namespace

QString CQtFolderBrowser::Browse(QWidget* parent, const QString& title, Choice choice) {
  CFolderOrFileDialog dialog(parent, title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, choice == Choice::FoldersOnly);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return QString();
  // Choices without a file-system path do not exist here; cleanPath drops a
  // trailing "/" and keeps the root as "/".
  return QDir::cleanPath(chosen.first());
}
