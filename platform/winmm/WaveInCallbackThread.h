// SPDX-License-Identifier: GPL-3.0-or-later
// Delivers one open device's messages (WIM_OPEN, WIM_DATA, WIM_CLOSE) to its
// caller, in the order they were posted, holding no lock while it calls.
//
// CALLBACK_FUNCTION runs the function on a thread of its own; CALLBACK_EVENT
// signals the event from the posting thread; CALLBACK_NULL delivers nothing.
// Both happen at once, or when a DeferredDelivery ends.
//
// Threads: Post and WaitUntilDelivered from any thread. Finish from a thread
// other than the callback's, once, after the last Post.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/winmm/wavein.h"

class WaveInCallbackThread {
 public:
  WaveInCallbackThread(HWAVEIN device, DWORD callbackType, DWORD_PTR callback, DWORD_PTR instance);
  // Finishes if Finish was not called.
  ~WaveInCallbackThread();
  WaveInCallbackThread(const WaveInCallbackThread&) = delete;
  WaveInCallbackThread& operator=(const WaveInCallbackThread&) = delete;

  void Post(UINT message, DWORD_PTR param1);

  // While one exists, what is posted waits to be delivered until the last
  // one ends. A caller that posts while it holds a lock the callback takes
  // makes one before taking that lock: the callback then does not wake only
  // to wait for the lock.
  class DeferredDelivery {
   public:
    explicit DeferredDelivery(WaveInCallbackThread& thread);
    ~DeferredDelivery();
    DeferredDelivery(const DeferredDelivery&) = delete;
    DeferredDelivery& operator=(const DeferredDelivery&) = delete;

   private:
    WaveInCallbackThread& m_thread;
  };
  // Returns once everything posted so far has been delivered and the
  // callback has returned. On the callback's own thread it returns at once.
  void WaitUntilDelivered();
  bool OnCallbackThread() const;
  // Delivers what is left, then ends the thread.
  void Finish();

 private:
  struct Message {
    UINT message;
    DWORD_PTR param1;
  };
  void Run();
  // Wakes whoever delivers: the thread, or the caller's event.
  void Wake();

  const HWAVEIN m_device;
  const DWORD m_callbackType;
  const DWORD_PTR m_callback;
  const DWORD_PTR m_instance;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Message> m_pending;
  bool m_delivering = false;
  bool m_ending = false;
  int m_deferrals = 0;          // DeferredDelivery objects alive
  bool m_wakeDeferred = false;  // something was posted during them
  std::thread m_thread;
};
