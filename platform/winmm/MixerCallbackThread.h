// SPDX-License-Identifier: GPL-3.0-or-later
// Delivers an open mixer handle's notifications to its CALLBACK_FUNCTION
// callback, on a thread of its own that holds no lock while it calls. A
// change that is reported again while its first report still waits is
// delivered once; the others keep the order they came in.
//
// Threads: Changed from any thread, never blocking. Finish from any thread
// but the callback's; after it returns the callback does not run again, and
// what still waited is dropped.
#pragma once

#include "platform/winmm/MixerBackend.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

class MixerCallbackThread final : public MixerChangeSink {
 public:
  MixerCallbackThread(MIXERCALLBACK callback, DWORD_PTR instance);
  ~MixerCallbackThread() override;
  MixerCallbackThread(const MixerCallbackThread&) = delete;
  MixerCallbackThread& operator=(const MixerCallbackThread&) = delete;

  // The handle the messages name; set once mixerOpen has one.
  void SetHandle(HMIXER handle);
  void Changed(UINT message, DWORD id) override;
  bool OnCallbackThread() const;
  void Finish();

 private:
  void Run();

  const MIXERCALLBACK m_callback;
  const DWORD_PTR m_instance;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  HMIXER m_handle = nullptr;
  std::deque<std::pair<UINT, DWORD>> m_pending;
  bool m_ending = false;
  std::thread m_thread;
};
