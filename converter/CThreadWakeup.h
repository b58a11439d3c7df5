// SPDX-License-Identifier: GPL-3.0-or-later
// Wakes the GUI thread from another thread: Wake writes to an eventfd that a
// socket notifier of the GUI thread's event loop watches, and the GUI thread
// then runs `woken`. The descriptor orders the two, so `woken` sees what the
// waking thread did before it woke it (and ThreadSanitizer sees that too,
// which it cannot through Qt's own queued calls).
//
// Made, used for `woken` and destroyed on the GUI thread; Wake from any
// thread while the object lives, also from a signal handler (it is one
// write to the descriptor). Wakes that come close together may run
// `woken` once.
#pragma once

#include "platform/posix/UniqueFd.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class CThreadWakeup final : public QObject {
 public:
  explicit CThreadWakeup(std::function<void()> woken);
  ~CThreadWakeup() override;

  void Wake();

 private:
  std::function<void()> m_woken;
  UniqueFd m_event;
  std::unique_ptr<QSocketNotifier> m_notifier;
};
