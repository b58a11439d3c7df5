// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/BackOffRetry.h"

#include <algorithm>
#include <utility>

// Runs the attempt from a single-shot timer that is armed again only after a failure, so success
// ends the tries.
BackOffRetry::BackOffRetry(std::function<bool()> attempt, std::chrono::milliseconds firstWait,
                           std::chrono::milliseconds longestWait)
    : m_attempt(std::move(attempt)), m_firstWait(firstWait), m_longestWait(longestWait), m_wait(firstWait) {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { Try(); });
}

void BackOffRetry::Start() {
  if (m_timer.isActive()) return;
  m_wait = m_firstWait;
  m_timer.start(m_wait);
}

void BackOffRetry::Stop() { m_timer.stop(); }

void BackOffRetry::Try() {
  if (m_attempt()) return;
  // With the default waits: 250, 500, 1000, 2000, then 4000 ms from there on.
  m_wait = std::min(m_wait * 2, m_longestWait);
  m_timer.start(m_wait);
}
