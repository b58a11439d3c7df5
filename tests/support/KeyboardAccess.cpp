// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/KeyboardAccess.h"

#include "tests/support/RunEventsUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// The window as a user meets it: shown, in front, taking the keys.
bool ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  return RunEventsUntil([&] { return QApplication::activeWindow() == &window; });
}

// Null when no child has that object name, so callers check the result before they use it.
QWidget* Control(const QWidget& window, const char* name) {
  return window.findChild<QWidget*>(QString::fromUtf8(name));
}

// isVisibleTo asks whether the widget would show once the window does, so the answer holds before
// ShowActive has run, as ExpectTabOrder needs.
bool TakesFocusNow(const QWidget& window, const QWidget& widget) {
  return widget.isVisibleTo(&window) && widget.isEnabled() && (widget.focusPolicy() & Qt::TabFocus);
}

// The widget that stands for the focus widget: a combo box for its edit
// field, a view for its viewport.
const QWidget* FocusOwner(const QWidget* widget) {
  while (widget && widget->focusProxy()) widget = widget->focusProxy();
  return widget;
}

// Goes through FocusOwner so that focus on an inner part is reported under the form name the table
// uses. A widget without an object name gives its class name, which keeps failure messages
// readable.
std::string NameOf(const QWidget* widget) {
  if (!widget) return "(nothing)";
  const QWidget* owner = FocusOwner(widget);
  const std::string name = owner->objectName().toStdString();
  return name.empty() ? std::string(owner->metaObject()->className()) : name;
}

// One character from U+4E00 to U+9FFF is enough: Chinese text may hold Latin words, but English
// text may hold no such character.
bool HasChinese(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  return false;
}

// The Alt key a widget answers to: a button's own, or that of a label whose
// buddy it is.
QKeySequence KeyOf(const QWidget& window, const QWidget& control) {
  // A button answers with its own shortcut, even an empty one; labels are searched only for other
  // controls.
  if (auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->shortcut();
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (label->buddy() == &control) return QKeySequence::mnemonic(label->text());
  return QKeySequence();
}

}  // namespace

std::vector<std::string> ExpectTabOrder(QWidget& window, std::span<const KeyboardAccessCase> cases) {
  std::vector<std::string> expected;
  QWidget* first = nullptr;
  for (const KeyboardAccessCase& c : cases) {
    QWidget* control = Control(window, c.control);
    // EXPECT rather than ASSERT, since the fatal form cannot be used in a function that returns a
    // value; the loop reports the missing control and goes on.
    EXPECT_NE(control, nullptr) << c.control;
    if (!control || !TakesFocusNow(window, *control)) continue;
    if (!first) first = control;
    expected.push_back(c.control);
  }
  // With nothing to focus there is no order to check, and expected.front() below needs an element.
  if (!first) return {};
  EXPECT_TRUE(ShowActive(window)) << "the window did not become active";
  first->setFocus(Qt::TabFocusReason);
  std::vector<std::string> visited{NameOf(QApplication::focusWidget())};
  // One press for each expected control, so the last press must wrap. With A, B and C, visited
  // starts as A and three presses add B, C and A, which is what `around` holds.
  for (std::size_t press = 0; press < expected.size(); ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(NameOf(QApplication::focusWidget()));
  }
  std::vector<std::string> around = expected;
  around.push_back(expected.front());
  EXPECT_EQ(visited, around) << "Tab from " << expected.front();

  // Nothing outside the table takes the focus by Tab.
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    // Widgets that pass their focus on to a proxy are skipped, since the proxy is checked in its
    // own right.
    if (!TakesFocusNow(window, *widget) || FocusOwner(widget) != widget) continue;
    bool listed = false;
    for (const KeyboardAccessCase& c : cases) listed = listed || Control(window, c.control) == widget;
    EXPECT_TRUE(listed) << NameOf(widget) << " takes the focus by Tab but is not in the table";
  }
  expected.pop_back();
  return visited;
}

void ExpectKeysAndNames(QWidget& window, std::span<const KeyboardAccessCase> cases, bool english) {
  // Every key of the window, by whoever answers to it.
  std::map<QString, std::vector<std::string>> keys;
  // Labels and buttons are gathered under the same key text, so a label and a button that both use
  // Alt+N give that entry two owners and fail the check below.
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (!QKeySequence::mnemonic(label->text()).isEmpty())
      keys[QKeySequence::mnemonic(label->text()).toString()].push_back(NameOf(label));
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
    if (!button->shortcut().isEmpty()) keys[button->shortcut().toString()].push_back(NameOf(button));
  for (const auto& [key, owners] : keys)
    EXPECT_EQ(owners.size(), 1u) << key.toStdString() << " is the key of " << ::testing::PrintToString(owners);

  EXPECT_TRUE(ShowActive(window)) << "the window did not become active";
  for (const KeyboardAccessCase& c : cases) {
    QWidget* control = Control(window, c.control);
    ASSERT_NE(control, nullptr) << c.control;
    const QKeySequence key = KeyOf(window, *control);
    if (c.key == 0) {
      EXPECT_TRUE(key.isEmpty()) << c.control << " answers to " << key.toString().toStdString();
    } else {
      // The key's text has its letter in upper case, so the table's letter must be upper case too;
      // the offset from 'A' below relies on the same.
      EXPECT_EQ(key.toString().toStdString(), std::string("Alt+") + c.key) << c.control;
      // A field takes the focus from its key; a button's key clicks it,
      // which the window's own tests show.
      if (!qobject_cast<QAbstractButton*>(control) && TakesFocusNow(window, *control)) {
        // For 'F' the offset is 5, and Qt::Key_A + 5 is Qt::Key_F.
        QTest::keyClick(&window, Qt::Key(Qt::Key_A + (c.key - 'A')), Qt::AltModifier);
        EXPECT_EQ(NameOf(QApplication::focusWidget()), c.control) << "Alt+" << c.key;
      }
    }
    EXPECT_EQ(control->accessibleName().toStdString(), english ? c.english : c.chinese) << c.control;
    const QString description = control->accessibleDescription();
    // Checked apart from the language, because an empty description holds no Chinese and would
    // pass as English.
    EXPECT_FALSE(description.isEmpty()) << c.control << " has no description";
    EXPECT_EQ(HasChinese(description), !english) << c.control << ": " << description.toStdString();
  }
}
