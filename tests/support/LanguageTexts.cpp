// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/LanguageTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

// Compares the texts a window shows with tables in two languages, and measures how texts are
// drawn. The two table checks find each control by its object name and pick the column by
// `english`; a missing control ends the check at once. Label and button texts are compared with
// their "&" still in place.
QString ShownText(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  return QString();
}

void ExpectShownTexts(const QWidget& window, std::span<const ShownTextCase> cases, bool english) {
  for (const ShownTextCase& c : cases) {
    const QWidget* control = window.findChild<QWidget*>(QString::fromUtf8(c.control));
    ASSERT_NE(control, nullptr) << c.control;
    EXPECT_EQ(ShownText(control), QString::fromUtf8(english ? c.english : c.chinese)) << c.control;
  }
}

void ExpectItemTexts(const QWidget& window, std::span<const ItemTextsCase> cases, bool english) {
  for (const ItemTextsCase& c : cases) {
    const QComboBox* box = window.findChild<QComboBox*>(QString::fromUtf8(c.box));
    ASSERT_NE(box, nullptr) << c.box;
    const std::vector<const char*>& expected = english ? c.english : c.chinese;
    // Fatal, because the loop below indexes `expected` by the box's own count.
    ASSERT_EQ(box->count(), static_cast<int>(expected.size())) << c.box;
    for (int i = 0; i < box->count(); ++i)
      EXPECT_EQ(box->itemText(i), QString::fromUtf8(expected[static_cast<std::size_t>(i)])) << c.box;
  }
}

QString DrawnText(const QString& text) {
  QString drawn;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the "&" and keeps what follows unread as a marker: "&Open" gives "Open", "A&&B" gives
    // "A&B". A lone "&" at the end stays.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    drawn += text[i];
  }
  return drawn;
}

int ComboTextRoom(const QComboBox* box) {
  QStyleOptionComboBox option;
  // Takes over the box's present rectangle, so the width is right only once the box has its final
  // size.
  option.initFrom(box);
  option.frame = true;
  option.subControls = QStyle::SC_All;
  return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
}
