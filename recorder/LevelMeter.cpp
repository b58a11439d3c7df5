// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/LevelMeter.h"

#include "recorder/PcmLevel.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The bar's colours by the peak: safe, loud, about to clip.
constexpr double kLoudDbfs = -12.0;
constexpr double kNearClipDbfs = -3.0;
const QColor kSafe{0, 200, 0};
const QColor kLoud{230, 200, 0};
const QColor kNearClip{230, 40, 30};
const QColor kTrack{40, 40, 40};
const QColor kClipLit{210, 30, 30};
// The bar takes this share of the width, the lamp the rest.
constexpr int kBarPercent = 58;
constexpr int kGap = 4;

}  // namespace

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) { Changed(); }

// Repaints only when the level differs from the one held; the first peak after Clear always counts
// as a change.
void LevelMeter::ShowPeak(std::int32_t magnitude) {
  const double dbfs = PcmLevel::Dbfs(magnitude);
  if (m_peakDbfs && *m_peakDbfs == dbfs) return;
  m_peakDbfs = dbfs;
  Changed();
}

// Tells whether two peaks read the same to a tenth of a decibel: -12.34 and -12.26 both round to
// -123 tenths. Silence is settled first, because all levels at or below kSilenceDbfs share one
// text.
bool LevelMeter::ReadsAlike(std::int32_t magnitude, std::int32_t other) {
  const double a = PcmLevel::Dbfs(magnitude), b = PcmLevel::Dbfs(other);
  const bool silentA = a <= PcmLevel::kSilenceDbfs, silentB = b <= PcmLevel::kSilenceDbfs;
  if (silentA || silentB) return silentA == silentB;
  return std::lround(a * 10) == std::lround(b * 10);
}

void LevelMeter::ShowClippedSamples(std::uint64_t count) {
  if (m_clipped == count) return;
  m_clipped = count;
  Changed();
}

void LevelMeter::Clear() {
  if (!m_peakDbfs && m_clipped == 0) return;
  m_peakDbfs.reset();
  m_clipped = 0;
  Changed();
}

QString LevelMeter::PeakText() const {
  if (!m_peakDbfs) return QString();
  if (*m_peakDbfs <= PcmLevel::kSilenceDbfs) return QStringLiteral("-∞ dBFS");
  return QString::number(*m_peakDbfs, 'f', 1) + QStringLiteral(" dBFS");
}

QString LevelMeter::ClipText() const { return QCoreApplication::translate("LevelMeter", "削波 %1").arg(m_clipped); }

// The setters come here after a real change, so the tooltip and the painted texts stay in step.
// The constructor calls it too, which gives the tooltip its "-" before any peak has come.
void LevelMeter::Changed() {
  setToolTip(QCoreApplication::translate("LevelMeter", "峰值 %1，%2")
                 .arg(m_peakDbfs ? PeakText() : QStringLiteral("-"), ClipText()));
  update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Integer division rounds the bar down, and the lamp takes what is left: a width of 200 gives a
  // bar of 116, a gap of 4 and a lamp of 80.
  const int barWidth = width() * kBarPercent / 100;
  const QRect bar(0, 0, barWidth, height());
  const QRect lamp(barWidth + kGap, 0, width() - barWidth - kGap, height());

  painter.fillRect(bar, kTrack);
  if (m_peakDbfs) {
    // Maps kLowestDbfs to an empty bar and 0 dBFS to a full one; with a floor of -60, say, a peak
    // of -15 would fill 0.75. The clamp holds quieter peaks at empty.
    const double share = std::clamp((*m_peakDbfs - kLowestDbfs) / -kLowestDbfs, 0.0, 1.0);
    // The higher threshold is tested first, and a peak right on a threshold takes the louder
    // colour: -3 is near clipping, -12 is loud.
    const QColor colour = *m_peakDbfs >= kNearClipDbfs ? kNearClip : *m_peakDbfs >= kLoudDbfs ? kLoud : kSafe;
    painter.fillRect(QRect(bar.left(), bar.top(), static_cast<int>(bar.width() * share + 0.5), bar.height()), colour);
  }
  painter.setPen(Qt::white);
  painter.drawText(bar, Qt::AlignCenter, PeakText());

  // Lit by the count held, not by the current peak, so it stays lit through quiet sound until
  // Clear or a count of 0.
  painter.fillRect(lamp, m_clipped > 0 ? kClipLit : kTrack);
  painter.drawText(lamp, Qt::AlignCenter, ClipText());
}
