#include "recorder/RecoveryQuestion.h"

#include <QMessageBox>
#include <QPushButton>

RecoveryQuestion::Answer QtRecoveryQuestion::Ask(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, parent != nullptr ? parent->windowTitle() : QString(), text,
                  QMessageBox::NoButton, parent);
  QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("丢弃"), QMessageBox::DestructiveRole);
  QPushButton* later = box.addButton(QStringLiteral("稍后"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(later);
  box.exec();
  if (box.clickedButton() == save) return Answer::save;
  if (box.clickedButton() == discard) return Answer::discard;
  return Answer::later;
}
