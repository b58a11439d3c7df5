// SPDX-License-Identifier: GPL-3.0-or-later
// Tries something again and again, on the window's thread, with the wait
// between tries doubling from the first wait up to the longest, until a try
// succeeds or Stop: how the Recorder window finds a sound server again
// without knocking at an empty socket a hundred times a second, and without
// ticking at all while nothing is lost.
//
// Thread: the owning thread only.
#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

class BackOffRetry {
 public:
  static constexpr std::chrono::milliseconds kFirstWait{250};
  static constexpr std::chrono::milliseconds kLongestWait{4000};

  // `attempt` returns true once it has succeeded.
  explicit BackOffRetry(std::function<bool()> attempt, std::chrono::milliseconds firstWait = kFirstWait,
                        std::chrono::milliseconds longestWait = kLongestWait);

  // Begins the tries (the first after kFirstWait) unless they are running.
  void Start();
  void Stop();
  bool IsRunning() const { return m_timer.isActive(); }
  // The wait before the next try.
  std::chrono::milliseconds NextWait() const { return m_wait; }

 private:
  void Try();

  const std::function<bool()> m_attempt;
  const std::chrono::milliseconds m_firstWait;
  const std::chrono::milliseconds m_longestWait;
  QTimer m_timer;
  std::chrono::milliseconds m_wait;
};
