// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/LineChart.h"

#include <QPainter>

#include <algorithm>

namespace {
// A repaint at most once per frame of a 60 Hz screen: a curve that changes
// more often than that changes faster than anyone can see.
constexpr int kFrameMs = 16;
// Values are signed 16-bit samples; the chart shows them from 0 upward.
constexpr double kScaleTop = 32767.0;
constexpr int kCaptionWidth = 40;
constexpr int kMargin = 4;
}  // namespace

LineChart::LineChart(QWidget* parent) : QWidget(parent) {
  m_repaintTimer.setSingleShot(true);
  QObject::connect(&m_repaintTimer, &QTimer::timeout, this, [this] { update(); });
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LineChart::SetPointCount(int count) {
  count = std::clamp(count, 1, kMaxPoints);
  if (count == m_pointCount) return;
  m_pointCount = count;
  m_currentPoint = std::min(m_currentPoint, m_pointCount - 1);
  ScheduleRepaint();
}

void LineChart::SetCurrentPoint(int index) { m_currentPoint = std::clamp(index, 0, m_pointCount - 1); }

void LineChart::SetValue(double value) {
  // The waveform tick rewrites every point, also those the new block left
  // as they were; only a value that differs is worth a repaint.
  double& point = m_values[static_cast<std::size_t>(m_currentPoint)];
  if (point == value) return;
  point = value;
  ScheduleRepaint();
}

void LineChart::SetBackgroundColor(const QColor& color) {
  m_background = color;
  ScheduleRepaint();
}

void LineChart::SetCaptionColor(const QColor& color) {
  m_caption = color;
  ScheduleRepaint();
}

void LineChart::ScheduleRepaint() {
  if (m_repaintPending) return;
  m_repaintPending = true;
  const qint64 elapsed = m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : kFrameMs;
  if (elapsed >= kFrameMs)
    update();
  else
    m_repaintTimer.start(static_cast<int>(kFrameMs - elapsed));
}

QRect LineChart::PlotArea() const { return rect().adjusted(kCaptionWidth, kMargin, -kMargin, -kMargin); }

int LineChart::YForValue(double value) const {
  const QRect area = PlotArea();
  const double shown = std::clamp(value, 0.0, kScaleTop);
  return area.bottom() - static_cast<int>(shown / kScaleTop * area.height() + 0.5);
}

void LineChart::paintEvent(QPaintEvent*) {
  // Whatever asked for this paint, it shows every change so far.
  m_repaintPending = false;
  m_repaintTimer.stop();
  m_sinceRepaint.start();
  QPainter painter(this);
  painter.fillRect(rect(), m_background);
  const QRect area = PlotArea();

  painter.setPen(m_grid);
  for (int i = 0; i <= 4; ++i) {
    const int y = area.top() + area.height() * i / 4;
    painter.drawLine(area.left(), y, area.right(), y);
  }
  painter.setPen(m_caption);
  const QRect captionBox(0, area.top() - 6, kCaptionWidth - 4, 12);
  painter.drawText(captionBox, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("32767"));
  painter.drawText(captionBox.translated(0, area.height()), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));

  std::array<QPoint, kMaxPoints> curve;
  const double step = m_pointCount > 1 ? double(area.width() - 1) / (m_pointCount - 1) : 0.0;
  for (int i = 0; i < m_pointCount; ++i)
    curve[static_cast<std::size_t>(i)] =
        QPoint(area.left() + static_cast<int>(step * i + 0.5), YForValue(m_values[static_cast<std::size_t>(i)]));
  painter.setPen(m_curve);
  if (m_pointCount == 1)
    painter.drawLine(area.left(), curve[0].y(), area.right(), curve[0].y());
  else
    painter.drawPolyline(curve.data(), m_pointCount);
}
