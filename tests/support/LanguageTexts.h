// SPDX-License-Identifier: GPL-3.0-or-later
// What the language tests of both windows share: tables of the texts their
// controls show in Chinese and in English, checked against a window, and the
// room a combo box leaves its text.
#pragma once

#include <QString>

#include <span>
#include <vector>

class QComboBox;
class QWidget;

// The text control `control` of a window shows, by language.
struct ShownTextCase {
  const char* control;
  const char* chinese;
  const char* english;
};

// The items of combo box `box`, by language.
struct ItemTextsCase {
  const char* box;
  std::vector<const char*> chinese;
  std::vector<const char*> english;
};

// A label's, button's or check box's text; empty for other widgets.
QString ShownText(const QWidget* widget);
void ExpectShownTexts(const QWidget& window, std::span<const ShownTextCase> cases, bool english);
void ExpectItemTexts(const QWidget& window, std::span<const ItemTextsCase> cases, bool english);

// A label's or button's text as it is drawn: a mnemonic's "&" is not, and
// "&&" is one "&".
QString DrawnText(const QString& text);

// The width of the field in which `box` shows its current item.
int ComboTextRoom(const QComboBox* box);
