// SPDX-License-Identifier: GPL-3.0-or-later
// Putting a form's control at its designed place: both windows are laid out
// as their forms were designed, each control at fixed coordinates in its
// parent, and known by its form name, which is also its object name, so that
// tests find it (findChild<QPushButton*>("录制_按钮")). GUI thread.
#pragma once

#include <QString>
#include <QWidget>

#include <initializer_list>

// Names `control` and puts it at (left, top), width × height in its parent;
// gives it back, for `auto* button = Place(new QPushButton(...), ...)`.
template <typename Control>
Control* Place(Control* control, const char16_t* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromUtf16(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// What a screen reader says of `control`: its name and what it does, in the
// program's language (a form name means nothing to a listener).
inline void Describe(QWidget* control, const QString& name, const QString& description) {
  control->setAccessibleName(name);
  control->setAccessibleDescription(description);
}

// Tab visits `controls` in this order; each keeps its place in the chain of
// the controls not named.
inline void SetTabOrder(std::initializer_list<QWidget*> controls) {
  QWidget* previous = nullptr;
  for (QWidget* control : controls) {
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}
