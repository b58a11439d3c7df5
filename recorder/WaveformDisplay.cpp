// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/WaveformDisplay.h"

#include "platform/winmm/WaveInObserver.h"
#include "platform/winmm/WaveInStreamName.h"
#include "recorder/LineChart.h"
#include "recorder/SoundServerNames.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kWaveformPeriodMs = 1;

}  // namespace

WaveformDisplay::WaveformDisplay(QObject* context, LineChart& chart, std::function<bool()> drawing,
                                 std::function<void()> onLost)
    : m_context(context),
      m_chart(chart),
      m_drawing(std::move(drawing)),
      m_onLost(std::move(onLost)),
      m_timer([this] { Draw(); }, WindowTimer::Pacing::OnWake) {
  // The chart changes only when the probe has a new block, a few times a
  // second: the timer ticks then instead of polling every 10 ms.
  m_probe.SetNewBlockNotice([this] { m_timer.Wake(); });
  m_sampleCount = m_probe.GetSampleCount();
  m_chart.SetPointCount(m_sampleCount);
}

bool WaveformDisplay::Open() {
  m_behindPick = false;
  if (m_watch) m_watch->Detach();
  m_watch = std::make_shared<DeviceWatch>(m_context, [this] { OnLost(); });
  WaveInObserverScope observed(m_watch);
  WaveInStreamName streamName(SoundServerNames::Waveform().toStdString());
  return m_probe.OpenMonitor();
}

void WaveformDisplay::Run(bool probe) {
  // The probe only draws the waveform; its failure comes as OnLost.
  if (probe) static_cast<void>(m_probe.ResumeMonitor());
  m_timer.SetPeriod(kWaveformPeriodMs);
}

void WaveformDisplay::Pause() {
  m_timer.SetPeriod(0);
  static_cast<void>(m_probe.PauseMonitor());  // as in Run
}

void WaveformDisplay::ResumeIfRunning() {
  if (m_timer.IsRunning()) static_cast<void>(m_probe.ResumeMonitor());  // as in Run
}

void WaveformDisplay::FollowPick(bool recording) {
  if (recording)
    m_behindPick = true;
  else if (IsOpen())
    static_cast<void>(Open());  // one that does not open is tried again at the next start
}

void WaveformDisplay::CatchUpWithPick() {
  if (m_behindPick && IsOpen()) static_cast<void>(Open());
}

void WaveformDisplay::EndWatching() {
  if (m_watch) m_watch->Detach();
}

void WaveformDisplay::Close() {
  EndWatching();
  static_cast<void>(m_probe.CloseMonitor());  // nothing is left to show
}

void WaveformDisplay::Draw() {
  if (!m_drawing()) return;
  const int points = std::min(m_sampleCount, m_chart.PointCount());
  std::int16_t sample = 0;
  for (int j = 0; j < points; ++j) {
    m_probe.GetSample(sample, j + 1);
    m_chart.SetCurrentPoint(j);
    m_chart.SetValue(sample);
  }
}

void WaveformDisplay::OnLost() {
  // Its server went away; a probe opened again finds the next one.
  static_cast<void>(m_probe.CloseMonitor());
  m_onLost();
}
