// SPDX-License-Identifier: GPL-3.0-or-later
// LineChart: a small line chart with one curve, for the live waveform.
//
// The chart keeps 1 to 100 points; a larger point count is reduced to 100 and
// a smaller one raised to 1. A value is written by choosing the current point
// and then setting its value. Values below 0 are drawn on the zero line.
//
// Thread: the GUI thread only, like any widget. Setters never paint: a
// change schedules one repaint, so a burst of changes within a frame costs a
// single repaint, and setting what is already there costs none. A change a
// frame or more after the last repaint is shown at once; one sooner waits
// for the end of that frame.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>

class LineChart : public QWidget {
 public:
  static constexpr int kMaxPoints = 100;

  explicit LineChart(QWidget* parent = nullptr);

  int PointCount() const { return m_pointCount; }
  void SetPointCount(int count);

  int CurrentPoint() const { return m_currentPoint; }
  // An index outside the point range is kept to the nearest valid point.
  void SetCurrentPoint(int index);

  double Value() const { return m_values[static_cast<std::size_t>(m_currentPoint)]; }
  void SetValue(double value);
  double ValueAt(int index) const { return m_values[static_cast<std::size_t>(index)]; }

  QColor BackgroundColor() const { return m_background; }
  void SetBackgroundColor(const QColor& color);
  // The colour of the chart's captions (its scale numbers).
  QColor CaptionColor() const { return m_caption; }
  void SetCaptionColor(const QColor& color);

  // The vertical position (in widget pixels) at which a value is drawn.
  int YForValue(double value) const;
  // True while a repaint is scheduled and has not yet happened.
  bool RepaintPending() const { return m_repaintPending; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ScheduleRepaint();
  QRect PlotArea() const;

  std::array<double, kMaxPoints> m_values{};
  int m_pointCount = kMaxPoints;
  int m_currentPoint = 0;
  QColor m_background{Qt::black};
  QColor m_caption{Qt::white};
  QColor m_curve{0, 255, 0};
  QColor m_grid{0, 96, 0};
  QTimer m_repaintTimer;  // the end of the frame a change came in
  QElapsedTimer m_sinceRepaint;
  bool m_repaintPending = false;
};
