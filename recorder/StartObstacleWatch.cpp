// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/StartObstacleWatch.h"

#include "recorder/StartFailureStatus.h"

#include <QLabel>

// Failed shows the reason and starts the retry, which calls Check; CheckNow runs the same Check
// early and ends the retry once it returns true.
void StartObstacleWatch::Failed(WaveRecord::StartFailure failure) {
  Show(failure);
  m_retry.Start();
}

void StartObstacleWatch::CheckNow() {
  if (m_retry.IsRunning() && Check()) m_retry.Stop();
}

bool StartObstacleWatch::Check() {
  // The label is the only sign that another status took over; that text is left standing.
  if (m_form.提示标签->text() != m_shown) return true;
  const WaveRecord::StartFailure obstacle = m_findObstacle();
  if (obstacle == WaveRecord::StartFailure::none) {
    m_form.ShowStatus(QString());
    return true;
  }
  Show(obstacle);
  return false;
}

void StartObstacleWatch::Show(WaveRecord::StartFailure failure) {
  m_shown = StartFailureStatus(failure);
  if (m_form.提示标签->text() != m_shown) m_form.ShowStatus(m_shown);
}
