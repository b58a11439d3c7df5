// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/DeviceWatch.h"

#include <utility>

// Collects what a capture device reports and hands it to readers on other threads, with one mutex
// over the shared fields. Opened creates the level that Captured then feeds, and Lost adds to a
// running total. Failed sets its flag and, while a context is attached, queues onFailed to the
// context's thread; Detach clears the context, which also silences a notice already queued. A
// watch with a context must be owned by a shared_ptr, since Failed calls shared_from_this.
DeviceWatch::DeviceWatch(QObject* context, std::function<void()> onFailed)
    : m_context(context), m_onFailed(std::move(onFailed)) {}

void DeviceWatch::Detach() {
  std::lock_guard lock(m_mutex);
  m_context = nullptr;
}

void DeviceWatch::Opened(const WAVEFORMATEX& format) {
  std::lock_guard lock(m_mutex);
  m_level.emplace(format.wBitsPerSample);
  m_bytesPerSecond = format.nAvgBytesPerSec;
}

void DeviceWatch::Captured(const BYTE* data, std::size_t bytes) {
  std::lock_guard lock(m_mutex);
  if (m_level) m_level->Add(data, bytes);
}

void DeviceWatch::Lost(std::uint64_t bytes) {
  std::lock_guard lock(m_mutex);
  m_lost += bytes;
}

void DeviceWatch::Failed() {
  std::lock_guard lock(m_mutex);
  m_failed = true;
  if (m_context == nullptr) return;
  // The call holds the watch; Qt drops it, and with it the watch, should the
  // context go first.
  QMetaObject::invokeMethod(
      m_context,
      [self = shared_from_this()] {
        bool attached;
        {
          // Looked up again on delivery, since Detach may have run after the queueing. The lock
          // ends before onFailed is called: the mutex is not recursive, so a callback that reads
          // this watch would deadlock under it.
          std::lock_guard selfLock(self->m_mutex);
          attached = self->m_context != nullptr;
        }
        if (attached) self->m_onFailed();
      },
      Qt::QueuedConnection);
}

std::optional<std::int32_t> DeviceWatch::TakePeak() {
  std::lock_guard lock(m_mutex);
  if (!m_level) return std::nullopt;
  const std::int32_t peak = m_level->TakePeak();
  if (peak < 0) return std::nullopt;
  return peak;
}

std::uint64_t DeviceWatch::ClippedSamples() const {
  std::lock_guard lock(m_mutex);
  return m_level ? m_level->ClippedSamples() : 0;
}

std::uint64_t DeviceWatch::LostBytes() const {
  std::lock_guard lock(m_mutex);
  return m_lost;
}

DWORD DeviceWatch::BytesPerSecond() const {
  std::lock_guard lock(m_mutex);
  return m_bytesPerSecond;
}

bool DeviceWatch::HasFailed() const {
  std::lock_guard lock(m_mutex);
  return m_failed;
}
