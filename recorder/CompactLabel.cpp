// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/CompactLabel.h"

#include <QEvent>
#include <QPainter>

// Draws a caption line by line at a tight pitch over a cached picture of the parent. paintEvent
// lays down the pixmap from Backdrop, then the entries of Lines, LinePitch apart. The cache is a
// null pixmap until a paint needs it; the move, resize and change handlers only null it, so the
// next paint builds it afresh. Since a paint starts by covering the label with that pixmap, the
// constructor can declare the widget opaque, which spares painting the parent beneath it first.
CompactLabel::CompactLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int CompactLabel::LinePitch() const {
  // CJK glyphs fill about one em; a pixel more keeps the lines apart.
  const QFontInfo info(font());
  return info.pixelSize() + 1;
}

QStringList CompactLabel::Lines() const {
  // Split at LF, each line less the CR of a CR LF.
  QStringList lines = text().split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

const QPixmap& CompactLabel::Backdrop() {
  if (!m_backdrop.isNull()) return m_backdrop;
  const qreal ratio = devicePixelRatioF();
  // Sized in device pixels, with the ratio then set on it, so the copy stays sharp on a scaled
  // screen: at ratio 1.5 a label of 100 by 24 takes 150 by 36.
  m_backdrop = QPixmap(size() * ratio);
  m_backdrop.setDevicePixelRatio(ratio);
  m_backdrop.fill(palette().color(backgroundRole()));
  // The parent alone, its background included, without any of its children.
  if (QWidget* parent = parentWidget())
    parent->render(&m_backdrop, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
  return m_backdrop;
}

void CompactLabel::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ParentChange:
      m_backdrop = QPixmap();
      break;
    default:
      break;
  }
  QLabel::changeEvent(event);
}

void CompactLabel::moveEvent(QMoveEvent* event) {
  m_backdrop = QPixmap();
  QLabel::moveEvent(event);
}

void CompactLabel::resizeEvent(QResizeEvent* event) {
  m_backdrop = QPixmap();
  QLabel::resizeEvent(event);
}

void CompactLabel::paintEvent(QPaintEvent*) {
  const QPixmap& backdrop = Backdrop();
  QPainter painter(this);
  painter.drawPixmap(0, 0, backdrop);
  painter.setPen(palette().color(foregroundRole()));
  const QStringList lines = Lines();
  const int pitch = LinePitch();
  // Centres the block of lines. It may be taller than the label: two lines at pitch 13 in 24
  // pixels start at (24 - 26) / 2 = -1.
  int top = (height() - pitch * static_cast<int>(lines.size())) / 2;
  for (const QString& line : lines) {
    painter.drawText(QRect(0, top, width(), pitch), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, line);
    top += pitch;
  }
}
