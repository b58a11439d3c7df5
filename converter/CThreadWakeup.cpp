// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CThreadWakeup.h"

#include <sys/eventfd.h>

#include <QSocketNotifier>

// Carries wake-ups through an eventfd's counter: each Wake adds 1, and the notifier's read takes
// the whole sum and resets it to 0, so three quick wakes can end in one m_woken call. Without a
// descriptor no notifier is made and Wake does nothing.
CThreadWakeup::CThreadWakeup(std::function<void()> woken)
    : m_woken(std::move(woken)), m_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!m_event) return;
  m_notifier = std::make_unique<QSocketNotifier>(m_event.Get(), QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
    eventfd_t wakes = 0;
    if (::eventfd_read(m_event.Get(), &wakes) == 0) m_woken();
  });
}

// Members go in reverse order, so the notifier is gone before m_event, whose descriptor it
// watches.
CThreadWakeup::~CThreadWakeup() = default;

void CThreadWakeup::Wake() {
  if (m_event) ::eventfd_write(m_event.Get(), 1);
}
