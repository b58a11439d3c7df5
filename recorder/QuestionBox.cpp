// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/QuestionBox.h"

#include <QMessageBox>
#include <QPushButton>

// Builds a modal QMessageBox with three buttons of its own and learns the answer by comparing the
// clicked button's pointer, as exec's return value does not identify custom buttons.
QuestionAnswer AskQuestion(QWidget* parent, const QString& text, const QString& first, const QString& second,
                           const QString& last) {
  QMessageBox box(QMessageBox::Question, parent != nullptr ? parent->windowTitle() : QString(), text,
                  QMessageBox::NoButton, parent);
  QPushButton* accept = box.addButton(first, QMessageBox::AcceptRole);
  QPushButton* destructive = box.addButton(second, QMessageBox::DestructiveRole);
  QPushButton* reject = box.addButton(last, QMessageBox::RejectRole);
  box.setDefaultButton(accept);
  box.setEscapeButton(reject);
  box.exec();
  if (box.clickedButton() == accept) return QuestionAnswer::first;
  if (box.clickedButton() == destructive) return QuestionAnswer::second;
  // Whatever is neither of the first two buttons counts as last, so leaving by Escape lands here.
  return QuestionAnswer::last;
}
