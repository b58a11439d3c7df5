// SPDX-License-Identifier: GPL-3.0-or-later
// CompactLabel: a label whose lines sit one font size apart instead of the
// font's full line spacing, so that two lines of CJK text fit the 24-pixel
// row the form was designed with (the byte position: "位置:" over the
// count). text() stays the caption as set, line breaks (CR LF or LF) and all.
//
// It paints what lies behind it from a copy of its parent taken once, and so
// counts as opaque: a new caption, ten a second while recording, repaints the
// label alone rather than the window and the group box under it as well. The
// copy is taken again when the label moves, resizes or changes its look; the
// parent is expected to keep its own look behind the label.
//
// Thread: the GUI thread only.
#pragma once

#include <QLabel>
#include <QPixmap>

class CompactLabel : public QLabel {
 public:
  explicit CompactLabel(const QString& text, QWidget* parent = nullptr);

  // The distance between two lines' tops, in pixels.
  int LinePitch() const;
  QStringList Lines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The parent's pixels behind the label, taken when first needed.
  const QPixmap& Backdrop();

  QPixmap m_backdrop;
};
