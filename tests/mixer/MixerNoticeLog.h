// SPDX-License-Identifier: GPL-3.0-or-later
// A mixer callback for the tests: records each notification with the handle
// it named, can hold the callback on its first call until released, and can
// call back into the mixer from inside the callback.
#pragma once

#include "platform/winmm/mixer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class MixerNoticeLog {
 public:
  struct Notice {
    HMIXER handle;
    UINT message;
    DWORD id;
    bool operator==(const Notice&) const = default;
  };

  static void Proc(HMIXER handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    auto* log = reinterpret_cast<MixerNoticeLog*>(instance);
    std::unique_lock lock(log->m_mutex);
    log->m_notices.push_back({handle, message, static_cast<DWORD>(param1)});
    log->m_changed.notify_all();
    log->m_changed.wait(lock, [log] { return !log->m_holding; });
    if (log->m_inside) {
      auto inside = log->m_inside;
      lock.unlock();
      inside(handle);
    }
  }
  DWORD_PTR Instance() { return reinterpret_cast<DWORD_PTR>(this); }

  // The callback waits, after recording its notice, until Release.
  void Hold() {
    std::lock_guard lock(m_mutex);
    m_holding = true;
  }
  void Release() {
    std::lock_guard lock(m_mutex);
    m_holding = false;
    m_changed.notify_all();
  }
  // Runs inside the callback, after recording each notice.
  void CallInside(std::function<void(HMIXER)> inside) {
    std::lock_guard lock(m_mutex);
    m_inside = std::move(inside);
  }

  std::vector<Notice> Notices() const {
    std::lock_guard lock(m_mutex);
    return m_notices;
  }
  // Waits until `count` notices have come; false after `seconds`.
  bool WaitForCount(std::size_t count, int seconds = 5) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_notices.size() >= count; });
  }
  // Waits until a notice that `matches` has come; false after `seconds`.
  bool WaitFor(const std::function<bool(const Notice&)>& matches, int seconds = 5) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
      for (const Notice& notice : m_notices)
        if (matches(notice)) return true;
      return false;
    });
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<Notice> m_notices;
  bool m_holding = false;
  std::function<void(HMIXER)> m_inside;
};
