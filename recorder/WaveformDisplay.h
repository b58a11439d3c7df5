// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's waveform: the probe 录音音波控件 (WaveInForm.h),
// which records the picked source beside the recording for the chart only,
// and the waveform timer 波形时钟, which draws the probe's latest block into
// the chart 曲线图控件1 each time the probe has a new one. The probe is
// watched (DeviceWatch.h): when its server goes away it is closed and the
// window is told, so that it looks for a server again.
//
// The probe records from the source picked when it opened: a pick made
// while a recording runs reaches it at the next start (FollowPick,
// CatchUpWithPick), so that the chart shows what the recording records.
//
// Thread: the GUI thread, as the window's. The probe's thread only wakes the
// timer, and ends in Close, before the timer goes.
#pragma once

#include "capture/WaveInForm.h"
#include "recorder/DeviceWatch.h"
#include "recorder/WindowTimer.h"

#include <cstdint>
#include <functional>
#include <memory>

class LineChart;
class QObject;

class WaveformDisplay {
 public:
  // `drawing` tells whether a recording runs, which the chart then follows;
  // `onLost` runs, on `context`'s thread, once the probe's server went away.
  WaveformDisplay(QObject* context, LineChart& chart, std::function<bool()> drawing, std::function<void()> onLost);
  ~WaveformDisplay() { Close(); }
  WaveformDisplay(const WaveformDisplay&) = delete;
  WaveformDisplay& operator=(const WaveformDisplay&) = delete;

  // Opens the probe anew on the source picked now, watched; true when open.
  [[nodiscard]] bool Open();
  bool IsOpen() const { return m_probe.IsMonitorOpen(); }
  // The chart follows the probe, which captures; with `probe` false only
  // the timer runs, for a recording whose device failed.
  void Run(bool probe = true);
  // The chart stands and the probe captures nothing.
  void Pause();
  // A probe opened again after its server came back captures at once when
  // the chart was running.
  void ResumeIfRunning();
  // A new pick: the probe follows it now, unless a recording runs, which
  // keeps its source and the waveform with it until the next start.
  void FollowPick(bool recording);
  // At a start: a probe that a recording kept behind the pick follows it.
  // A probe that does not open is tried again at the next start.
  void CatchUpWithPick();
  // No failure of the probe reaches the window after it.
  void EndWatching();
  // Ends the watch and closes the probe; nothing is shown after it.
  void Close();

  WaveInForm& Probe() { return m_probe; }
  WindowTimer& Timer() { return m_timer; }

 private:
  void Draw();
  void OnLost();

  QObject* m_context;
  LineChart& m_chart;
  std::function<bool()> m_drawing;
  std::function<void()> m_onLost;
  // The timer is made before the probe, whose new blocks wake it, and goes
  // after it.
  WindowTimer m_timer;
  WaveInForm m_probe;
  std::shared_ptr<DeviceWatch> m_watch;
  std::int32_t m_sampleCount = 0;  // N, the probe's block length
  // The probe opened before the last pick, which a running recording kept
  // it from following.
  bool m_behindPick = false;
};
