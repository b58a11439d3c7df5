// SPDX-License-Identifier: GPL-3.0-or-later
// What the keyboard and accessibility tests of both windows share: a table
// of a window's controls in their Tab order, each with the letter of its Alt
// key and the name a screen reader gives it in each language, checked
// against the window as a user would meet it (a shown, active window,
// keys pressed through Qt's own input path).
//
// GUI thread, under a QApplication; each call shows and activates the
// window.
#pragma once

#include <span>
#include <string>
#include <vector>

class QWidget;

struct KeyboardAccessCase {
  const char* control;  // its form name
  char key;             // the letter of its Alt key, the same in both languages; 0 for none
  const char* chinese;  // its accessible name, by language
  const char* english;
};

// Tab, pressed from the first control of `cases` that takes the focus now
// (shown and enabled), visits those that do in the table's order and then
// comes back to the first; no other widget of the window takes the focus
// on the way. Gives the form names visited.
std::vector<std::string> ExpectTabOrder(QWidget& window, std::span<const KeyboardAccessCase> cases);

// Each control of `cases` has its Alt key: its own mnemonic or shortcut (a
// button, a check box) or that of the label whose buddy it is, and pressing
// it on a field moves the focus there. No two keys of the window, the
// table's or any other label's or button's, are the same. Every control
// has its accessible name in the window's language and a description in
// the same language.
void ExpectKeysAndNames(QWidget& window, std::span<const KeyboardAccessCase> cases, bool english);
