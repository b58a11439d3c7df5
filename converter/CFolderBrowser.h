// SPDX-License-Identifier: GPL-3.0-or-later
// The folder browser the window asks for its two paths. A seam: the program
// uses CQtFolderBrowser, tests answer with their own.
//
// Called on the window's thread; blocks until the user has answered.
#pragma once

#include <QString>

class QWidget;

class CFolderBrowser {
 public:
  enum class Choice { FoldersOnly, FoldersAndFiles };

  virtual ~CFolderBrowser() = default;
  // The chosen path without a trailing "/" (the root stays "/"), or an empty
  // text when the user cancelled. `parent` is the window the browser is modal
  // to.
  virtual QString Browse(QWidget* parent, const QString& title, Choice choice) = 0;
};
