// SPDX-License-Identifier: GPL-3.0-or-later
// LevelMeter: the recording's peak level and clip indicator, a small widget
// in the window's status bar. The bar and its text show the peak in dBFS of
// the latest reading (the last 100 ms of sound); the lamp beside it turns
// red once a sample clipped and counts the clipped samples since Record.
//
// Thread: the GUI thread only. Showing the reading already shown costs no
// repaint.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

class LevelMeter : public QWidget {
 public:
  // The bar spans this range; a peak below it shows an empty bar.
  static constexpr double kLowestDbfs = -60.0;

  explicit LevelMeter(QWidget* parent = nullptr);

  // A new reading: the peak as a magnitude on the 16-bit scale (0 to 32768).
  void ShowPeak(std::int32_t magnitude);
  void ShowClippedSamples(std::uint64_t count);
  // Back to no reading and no clip, as before the first recording.
  void Clear();

  // Whether two peaks read the same ("-12.3 dBFS"): showing one after the
  // other changes nothing the user sees.
  static bool ReadsAlike(std::int32_t magnitude, std::int32_t other);

  // What the bar and the lamp say, as shown in the program's language ("-12.3 dBFS", "-∞ dBFS", empty
  // before a reading; "削波 0").
  QString PeakText() const;
  QString ClipText() const;
  std::optional<double> PeakDbfs() const { return m_peakDbfs; }
  std::uint64_t ClippedSamples() const { return m_clipped; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();

  std::optional<double> m_peakDbfs;  // nullopt: no reading; the silence floor: silence
  std::uint64_t m_clipped = 0;
};
