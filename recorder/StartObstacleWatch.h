// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's "无法开始录音" (StartFailureStatus.h): shown when a
// recording did not start, and looked at again with a back-off
// (BackOffRetry.h) until nothing keeps a recording from starting, when the
// status is cleared; or until another status took its place.
//
// Thread: the GUI thread. The form outlives this.
#pragma once

#include "capture/WaveRecord.h"
#include "recorder/BackOffRetry.h"
#include "recorder/RecorderForm.h"

#include <QString>

#include <functional>

class StartObstacleWatch {
 public:
  // `findObstacle` tells what would keep a start from succeeding now.
  StartObstacleWatch(RecorderForm& form, std::function<WaveRecord::StartFailure()> findObstacle)
      : m_form(form), m_findObstacle(std::move(findObstacle)), m_retry([this] { return Check(); }) {}

  // A start failed: the status says why, and the watch begins.
  void Failed(WaveRecord::StartFailure failure);
  // A start succeeded, or the window ends.
  void Stop() { m_retry.Stop(); }
  // Looks again now, as after a pick that may have removed the obstacle.
  void CheckNow();
  bool IsRunning() const { return m_retry.IsRunning(); }

 private:
  // True once there is nothing more to watch.
  bool Check();
  void Show(WaveRecord::StartFailure failure);

  RecorderForm& m_form;
  const std::function<WaveRecord::StartFailure()> m_findObstacle;
  BackOffRetry m_retry;
  QString m_shown;  // the status the failure left
};
