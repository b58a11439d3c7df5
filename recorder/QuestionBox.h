// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder's questions with three answers (the recovery offer's, the
// unsaved take's): a QMessageBox under the window's caption whose first
// answer is the default and whose last one Escape and the close button give,
// so that nothing is lost by a slip.
//
// Thread: the GUI thread; blocks in a modal loop until the user answers.
#pragma once

#include <QString>

class QWidget;

enum class QuestionAnswer { first, second, last };

// Asks `text` with the answers `first` (accept: the default), `second`
// (destructive) and `last` (reject).
QuestionAnswer AskQuestion(QWidget* parent, const QString& text, const QString& first, const QString& second,
                           const QString& last);
