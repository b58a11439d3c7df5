#include "recorder/LineChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// A repaint at most once per frame of a 60 Hz screen: the waveform timer
// changes the curve far more often than anyone can see.
constexpr int kFrameMs = 16;
// Values are signed 16-bit samples; the chart shows them from 0 upward.
constexpr double kScaleTop = 32767.0;
constexpr int kCaptionWidth = 40;
constexpr int kMargin = 4;
}  // namespace

LineChart::LineChart(QWidget* parent) : QWidget(parent) {
  repaintTimer_.setSingleShot(true);
  repaintTimer_.setInterval(kFrameMs);
  QObject::connect(&repaintTimer_, &QTimer::timeout, this, [this] { update(); });
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LineChart::SetPointCount(int count) {
  pointCount_ = std::clamp(count, 1, kMaxPoints);
  currentPoint_ = std::min(currentPoint_, pointCount_ - 1);
  ScheduleRepaint();
}

void LineChart::SetCurrentPoint(int index) {
  currentPoint_ = std::clamp(index, 0, pointCount_ - 1);
}

void LineChart::SetValue(double value) {
  values_[static_cast<std::size_t>(currentPoint_)] = value;
  ScheduleRepaint();
}

void LineChart::SetBackgroundColor(const QColor& color) {
  background_ = color;
  ScheduleRepaint();
}

void LineChart::SetCaptionColor(const QColor& color) {
  caption_ = color;
  ScheduleRepaint();
}

void LineChart::ScheduleRepaint() {
  if (!repaintTimer_.isActive()) repaintTimer_.start();
}

QRect LineChart::PlotArea() const {
  return rect().adjusted(kCaptionWidth, kMargin, -kMargin, -kMargin);
}

int LineChart::YForValue(double value) const {
  const QRect area = PlotArea();
  const double shown = std::clamp(value, 0.0, kScaleTop);
  return area.bottom() - static_cast<int>(shown / kScaleTop * area.height() + 0.5);
}

void LineChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  const QRect area = PlotArea();

  painter.setPen(grid_);
  for (int i = 0; i <= 4; ++i) {
    const int y = area.top() + area.height() * i / 4;
    painter.drawLine(area.left(), y, area.right(), y);
  }
  painter.setPen(caption_);
  const QRect captionBox(0, area.top() - 6, kCaptionWidth - 4, 12);
  painter.drawText(captionBox, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("32767"));
  painter.drawText(captionBox.translated(0, area.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("0"));

  QPainterPath curve;
  const double step = pointCount_ > 1 ? double(area.width()) / (pointCount_ - 1) : 0.0;
  for (int i = 0; i < pointCount_; ++i) {
    const QPointF point(area.left() + step * i, YForValue(values_[static_cast<std::size_t>(i)]));
    if (i == 0)
      curve.moveTo(point);
    else
      curve.lineTo(point);
  }
  painter.setPen(QPen(curve_, 1));
  painter.drawPath(curve);
}
