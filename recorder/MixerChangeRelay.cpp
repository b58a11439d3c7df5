// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/MixerChangeRelay.h"

#include <utility>

// Callback turns its instance argument back into the relay, and Post queues m_onChange unless a
// run is already waiting.
MixerChangeRelay::MixerChangeRelay(QObject* context, std::function<void()> onChange)
    : m_context(context), m_onChange(std::move(onChange)) {}

void MixerChangeRelay::Callback(HMIXER, UINT, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  reinterpret_cast<MixerChangeRelay*>(instance)->Post();
}

void MixerChangeRelay::Post() {
  if (m_pending.exchange(true)) return;
  QMetaObject::invokeMethod(
      m_context,
      [this] {
        // Cleared before the call, so a change arriving while m_onChange runs queues another run.
        m_pending = false;
        m_onChange();
      },
      Qt::QueuedConnection);
}
