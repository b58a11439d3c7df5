// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Tagged so that a handle that is not an event is refused, not misused.
constexpr std::uint32_t kEventMagic = 0x45564e54;  // "EVNT"

// What a handle points to. The mutex guards `signalled`; `manualReset` is set before the handle is
// given out and not changed afterwards, so it is read without the lock.
struct Event {
  std::uint32_t magic = kEventMagic;
  bool manualReset = false;
  bool signalled = false;
  std::mutex mutex;
  std::condition_variable changed;
};

Event* AsEvent(HANDLE handle) {
  auto* event = static_cast<Event*>(handle);
  return event != nullptr && event->magic == kEventMagic ? event : nullptr;
}

}  // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (attributes != nullptr || (name != nullptr && name[0] != '\0')) return nullptr;
  auto* event = new Event;
  event->manualReset = manualReset != FALSE;
  event->signalled = initialState != FALSE;
  return event;
}

BOOL SetEvent(HANDLE handle) {
  Event* event = AsEvent(handle);
  if (event == nullptr) return FALSE;
  {
    // Set under the lock, so that a waiter cannot test the flag, miss this change and then sleep
    // through the notification.
    std::lock_guard lock(event->mutex);
    event->signalled = true;
  }
  // A manual-reset event stays signalled and lets every waiter through; an auto-reset one can
  // release only one, so one is woken.
  if (event->manualReset)
    event->changed.notify_all();
  else
    event->changed.notify_one();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  Event* event = AsEvent(handle);
  if (event == nullptr) return FALSE;
  std::lock_guard lock(event->mutex);
  event->signalled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Event* event = AsEvent(handle);
  if (event == nullptr) return WAIT_FAILED;
  std::unique_lock lock(event->mutex);
  // Tested before sleeping and after every wake-up: an event set earlier releases the wait at
  // once, and a chance wake-up does not end it.
  auto isSignalled = [event] { return event->signalled; };
  if (milliseconds == INFINITE)
    event->changed.wait(lock, isSignalled);
  else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), isSignalled))
    return WAIT_TIMEOUT;
  // Still under the lock, so no second waiter can take the same signal.
  if (!event->manualReset) event->signalled = false;
  return WAIT_OBJECT_0;
}

// No other thread may be using or waiting on the event by now, as its mutex goes with it.
BOOL CloseHandle(HANDLE handle) {
  Event* event = AsEvent(handle);
  if (event == nullptr) return FALSE;
  event->magic = 0;
  delete event;
  return TRUE;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
