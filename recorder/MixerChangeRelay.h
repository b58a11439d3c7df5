// SPDX-License-Identifier: GPL-3.0-or-later
// Hands the mixer's change notifications (a callback on the layer's thread,
// see platform/winmm/mixer.h) to the window's thread: every notification
// that comes before the window's turn shares one run of `onChange` there.
//
// Threads: Callback on any thread; `onChange` on `context`'s. The mixer
// handle that calls back must be closed before the relay goes.
#pragma once

#include "platform/winmm/mixer.h"

#include <QObject>

#include <atomic>
#include <functional>

class MixerChangeRelay {
 public:
  MixerChangeRelay(QObject* context, std::function<void()> onChange);
  MixerChangeRelay(const MixerChangeRelay&) = delete;
  MixerChangeRelay& operator=(const MixerChangeRelay&) = delete;

  // mixerOpen's CALLBACK_FUNCTION, with the relay as instance data.
  static void Callback(HMIXER handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
  DWORD_PTR Instance() { return reinterpret_cast<DWORD_PTR>(this); }

 private:
  void Post();

  QObject* const m_context;
  const std::function<void()> m_onChange;
  std::atomic<bool> m_pending{false};
};
