#include "recorder/CompactLabel.h"

#include <QPainter>
#include <QRegularExpression>

int CompactLabel::LinePitch() const {
  // CJK glyphs fill about one em; a pixel more keeps the lines apart.
  const QFontInfo info(font());
  return info.pixelSize() + 1;
}

QStringList CompactLabel::Lines() const {
  static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
  return text().split(lineBreak);
}

void CompactLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QStringList lines = Lines();
  const int pitch = LinePitch();
  int top = (height() - pitch * static_cast<int>(lines.size())) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(0, top, width(), pitch), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, line);
    top += pitch;
  }
}
