// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/WaveInHandleTable.h"

namespace {
// Handles start far from small integers and from any heap address, so that
// they cannot be mistaken for one.
constexpr std::uintptr_t kFirstHandle = 0x57490000;  // "WI"
}  // namespace

WaveInHandleTable& WaveInHandleTable::Instance() {
  static WaveInHandleTable table;
  return table;
}

HWAVEIN WaveInHandleTable::NewHandle() {
  std::lock_guard lock(m_mutex);
  return reinterpret_cast<HWAVEIN>(kFirstHandle + ++m_next);
}

std::shared_ptr<WaveInHandle> WaveInHandleTable::Insert(HWAVEIN handle, std::unique_ptr<WaveInHandle> device) {
  std::lock_guard lock(m_mutex);
  return m_devices[handle] = std::move(device);
}

std::shared_ptr<WaveInHandle> WaveInHandleTable::Find(HWAVEIN handle) const {
  std::lock_guard lock(m_mutex);
  auto found = m_devices.find(handle);
  return found == m_devices.end() ? nullptr : found->second;
}

void WaveInHandleTable::Erase(HWAVEIN handle) {
  std::shared_ptr<WaveInHandle> device;
  {
    std::lock_guard lock(m_mutex);
    auto found = m_devices.find(handle);
    if (found == m_devices.end()) return;
    device = std::move(found->second);
    m_devices.erase(found);
  }
}
