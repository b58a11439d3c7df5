// CompactLabel: a label whose lines sit one font size apart instead of the
// font's full line spacing, so that two lines of CJK text fit the 24-pixel
// row the form was designed with (the byte position: "位置:" over the
// count). text() stays the caption as set, line breaks (CR LF or LF) and all.
//
// Thread: the GUI thread only.
#pragma once

#include <QLabel>

class CompactLabel : public QLabel {
 public:
  explicit CompactLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {}

  // The distance between two lines' tops, in pixels.
  int LinePitch() const;
  QStringList Lines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
