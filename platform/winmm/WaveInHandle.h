// SPDX-License-Identifier: GPL-3.0-or-later
// The device behind one HWAVEIN: its queue of buffers, its flags and
// position, its stream and its callback. The wave-input functions check
// their arguments and the handle, then call it.
//
// Threads: every member from any thread, the callback's too (but Close,
// which is refused there). Two locks: `m_control` orders the calls that drive
// the stream (never held while waiting for callbacks), `m_mutex` guards the
// queue and is what the stream's thread takes to deliver. Neither is held
// while the caller's callback runs or while the stream is called.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/winmm/WaveInBackend.h"
#include "platform/winmm/WaveInCallbackThread.h"
#include "platform/winmm/WaveInObserver.h"

class WaveInHandle final : public WaveInSink {
 public:
  struct Callback {
    DWORD type;  // CALLBACK_NULL, CALLBACK_FUNCTION or CALLBACK_EVENT
    DWORD_PTR target;
    DWORD_PTR instance;
  };

  // Opens `deviceId` of `backend` as device `id`, with the observer of this
  // thread's WaveInObserverScope, if any.
  static MMRESULT Open(HWAVEIN id, std::shared_ptr<WaveInBackend> backend, UINT deviceId, const WAVEFORMATEX& format,
                       const Callback& callback, std::unique_ptr<WaveInHandle>& handle);
  // Posts WIM_OPEN, once the handle can be found: the callback may use it.
  void Announce();
  ~WaveInHandle() override;

  WaveInBackend& Backend() const { return *m_backend; }

  MMRESULT PrepareHeader(WAVEHDR& header);
  MMRESULT AddBuffer(WAVEHDR& header);
  MMRESULT UnprepareHeader(WAVEHDR& header);
  MMRESULT Start();
  MMRESULT Stop();
  MMRESULT Reset();
  // After success every other member answers MMSYSERR_INVALHANDLE.
  MMRESULT Close();
  MMRESULT GetPosition(MMTIME& time);

  // WaveInSink, for the stream.
  std::size_t Deliver(const BYTE* data, std::size_t bytes) override;
  BufferState CurrentBuffer() const override;
  bool ReturnCurrentBuffer() override;
  void Lost(std::size_t bytes) override;
  void WaitForCallbacks() override;
  void Fail() override;

 private:
  WaveInHandle(HWAVEIN id, std::shared_ptr<WaveInBackend> backend, const WAVEFORMATEX& format,
               const Callback& callback);
  // Hands the head of the queue back with what it holds.
  void ReturnHeadLocked(const std::lock_guard<std::mutex>& lock);
  void ReturnAllLocked(const std::lock_guard<std::mutex>& lock);

  const std::shared_ptr<WaveInBackend> m_backend;
  const WAVEFORMATEX m_format;
  // Called with m_mutex held; null when the device has none.
  const std::shared_ptr<WaveInObserver> m_observer;

  std::mutex m_control;
  std::unique_ptr<WaveInStream> m_stream;  // under m_control

  mutable std::mutex m_mutex;
  std::deque<WAVEHDR*> m_queue;
  std::unordered_set<const WAVEHDR*> m_prepared;
  DWORD m_headFill = 0;          // bytes in m_queue.front()
  std::uint64_t m_returned = 0;  // buffers returned since open
  std::uint64_t m_position = 0;  // bytes since open or reset
  bool m_started = false;
  bool m_failed = false;
  bool m_closed = false;
  // The stream found no queued buffer (a Deliver that took less than it was
  // offered, a CurrentBuffer with none) since a buffer was last queued: only
  // then does a new buffer concern the stream. The other times the stream
  // still has room and would only wait for its own thread's lock.
  mutable bool m_starved = false;

  WaveInCallbackThread m_callbacks;
};
