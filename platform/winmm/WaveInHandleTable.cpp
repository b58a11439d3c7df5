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
  std::lock_guard lock(mutex_);
  return reinterpret_cast<HWAVEIN>(kFirstHandle + ++next_);
}

std::shared_ptr<WaveInHandle> WaveInHandleTable::Insert(HWAVEIN handle, std::unique_ptr<WaveInHandle> device) {
  std::lock_guard lock(mutex_);
  return devices_[handle] = std::move(device);
}

std::shared_ptr<WaveInHandle> WaveInHandleTable::Find(HWAVEIN handle) const {
  std::lock_guard lock(mutex_);
  auto found = devices_.find(handle);
  return found == devices_.end() ? nullptr : found->second;
}

void WaveInHandleTable::Erase(HWAVEIN handle) {
  std::shared_ptr<WaveInHandle> device;
  {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(handle);
    if (found == devices_.end()) return;
    device = std::move(found->second);
    devices_.erase(found);
  }
}
