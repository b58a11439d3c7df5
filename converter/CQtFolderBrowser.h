// SPDX-License-Identifier: GPL-3.0-or-later
// The folder browser on Qt's own file dialog (not the desktop's, which could
// not offer "a folder or a file" in one dialog).
#pragma once

#include "converter/CFolderBrowser.h"

class CQtFolderBrowser final : public CFolderBrowser {
 public:
  QString Browse(QWidget* parent, const QString& title, Choice choice) override;
};
