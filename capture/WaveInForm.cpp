// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/WaveInForm.h"

#include <utility>

// Forwards the operations to the one CWaveMonitor it owns. OpenMonitorDevice returns nothing, so
// success is read from IsOpen afterwards.
bool WaveInForm::OpenMonitor() {
  m_monitor.OpenMonitorDevice();
  return m_monitor.IsOpen();
}

bool WaveInForm::IsMonitorOpen() const { return m_monitor.IsOpen(); }

bool WaveInForm::ResumeMonitor() { return m_monitor.ResumeMonitorDevice(); }

bool WaveInForm::PauseMonitor() { return m_monitor.PauseMonitorDevice(); }

bool WaveInForm::CloseMonitor() {
  m_monitor.CloseMonitorDevice();
  return true;
}

std::int32_t WaveInForm::GetSampleCount() const { return CWaveMonitor::kSampleCount; }

bool WaveInForm::GetSample(std::int16_t& sample, std::int32_t index) const {
  // GetSampleAt does not check its index, so this test keeps the read inside the array: 2048 reads
  // element 2047, 2049 is refused.
  if (index < 1 || index > static_cast<std::int32_t>(CWaveMonitor::kSampleCount)) return false;
  sample = m_monitor.GetSampleAt(static_cast<std::uint32_t>(index - 1));
  return true;
}

void WaveInForm::SetNewBlockNotice(std::function<void()> notice) { m_monitor.SetBlockNotice(std::move(notice)); }
