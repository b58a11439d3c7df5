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
  repaintTimer_.setSingleShot(true);
  QObject::connect(&repaintTimer_, &QTimer::timeout, this, [this] { update(); });
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LineChart::SetPointCount(int count) {
  count = std::clamp(count, 1, kMaxPoints);
  if (count == pointCount_) return;
  pointCount_ = count;
  currentPoint_ = std::min(currentPoint_, pointCount_ - 1);
  ScheduleRepaint();
}

void LineChart::SetCurrentPoint(int index) {
  currentPoint_ = std::clamp(index, 0, pointCount_ - 1);
}

void LineChart::SetValue(double value) {
  // The waveform tick rewrites every point, also those the new block left
  // as they were; only a value that differs is worth a repaint.
  double& point = values_[static_cast<std::size_t>(currentPoint_)];
  if (point == value) return;
  point = value;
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
  if (repaintPending_) return;
  repaintPending_ = true;
  const qint64 elapsed = sinceRepaint_.isValid() ? sinceRepaint_.elapsed() : kFrameMs;
  if (elapsed >= kFrameMs)
    update();
  else
    repaintTimer_.start(static_cast<int>(kFrameMs - elapsed));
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
  // Whatever asked for this paint, it shows every change so far.
  repaintPending_ = false;
  repaintTimer_.stop();
  sinceRepaint_.start();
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

  std::array<QPoint, kMaxPoints> curve;
  const double step = pointCount_ > 1 ? double(area.width() - 1) / (pointCount_ - 1) : 0.0;
  for (int i = 0; i < pointCount_; ++i)
    curve[static_cast<std::size_t>(i)] =
        QPoint(area.left() + static_cast<int>(step * i + 0.5), YForValue(values_[static_cast<std::size_t>(i)]));
  painter.setPen(curve_);
  if (pointCount_ == 1)
    painter.drawLine(area.left(), curve[0].y(), area.right(), curve[0].y());
  else
    painter.drawPolyline(curve.data(), pointCount_);
}
