// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecoveryQuestion.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

RecoveryQuestion::Answer QtRecoveryQuestion::Ask(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, parent != nullptr ? parent->windowTitle() : QString(), text,
                  QMessageBox::NoButton, parent);
  QPushButton* save = box.addButton(QCoreApplication::translate("RecoveryQuestion", "保存"), QMessageBox::AcceptRole);
  QPushButton* discard =
      box.addButton(QCoreApplication::translate("RecoveryQuestion", "丢弃"), QMessageBox::DestructiveRole);
  QPushButton* later = box.addButton(QCoreApplication::translate("RecoveryQuestion", "稍后"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(later);
  box.exec();
  if (box.clickedButton() == save) return Answer::save;
  if (box.clickedButton() == discard) return Answer::discard;
  return Answer::later;
}
