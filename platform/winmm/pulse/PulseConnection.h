// SPDX-License-Identifier: GPL-3.0-or-later
// One connection to the PulseAudio server: a threaded main loop (its own
// thread) and a context, connected as this program's SoundServerApplication.
//
// Threads:
// - The loop thread runs every libpulse callback of this connection, with
//   the loop lock held.
// - Any other thread that touches a libpulse object of this connection
//   (the context, its streams, operations) holds a Lock while it does.
//   Lock is recursive, but must never be taken on the loop thread.
// - Functions ending in Locked expect the caller's Lock; they may release it
//   while they wait, and hold it again when they return.
// - A callback on the loop thread that a waiter depends on calls Signal().
//
// Blocking: Connect, WaitLocked and RunLocked wait at most until their
// deadline, whatever the server does; nothing here waits without one.
//
// Failures: a connection or an operation that fails is logged by its call's
// name in the "pulse" debug trace (PulseTrace.h).
//
// Ownership: the connection owns the loop and the context. Every stream and
// operation of a caller must be freed before the connection is destroyed.
// The destructor must not run on the loop thread.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>

struct PaOperationDeleter {
  void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
// Owns a reference to an operation; freeing it does not cancel it.
using PaOperationPtr = std::unique_ptr<pa_operation, PaOperationDeleter>;

// Owns a stream: freeing it takes its callbacks away, disconnects it and
// lets it go. Free it holding the connection's Lock.
struct PaStreamDeleter {
  void operator()(pa_stream* stream) const;
};
using PaStreamPtr = std::unique_ptr<pa_stream, PaStreamDeleter>;

class PulseConnection {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the layer waits for an answer from the server.
  static constexpr std::chrono::milliseconds kDefaultTimeout{2000};

  // Holds the loop lock for its lifetime (not on the loop thread).
  class Lock {
   public:
    explicit Lock(PulseConnection& connection);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    friend class PulseConnection;
    pa_threaded_mainloop* m_mainloop;
  };

  // Connects to the default server of the environment, never spawning one.
  // Null when none answered, or the connection failed, before `deadline`.
  static std::unique_ptr<PulseConnection> Connect(Clock::time_point deadline = Clock::now() + kDefaultTimeout);

  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_context* ContextLocked(const Lock& lock) const;
  // False once the server has gone away or the context failed.
  bool IsReadyLocked(const Lock& lock) const;

  // Wakes every thread waiting in WaitLocked, from a loop callback.
  void Signal();

  // Waits, the lock released meanwhile, until `done` holds, the connection
  // fails or `deadline` passes. `done` is evaluated with the lock held.
  // Returns done().
  bool WaitLocked(Lock& lock, const std::function<bool()>& done, Clock::time_point deadline);

  // Waits for `operation` (taken over; null means that `call`, the libpulse
  // function that made it, could not start it) to run to its end. True when
  // it did, before the deadline and with the connection still up. The
  // operation's own callback fills the caller's result; it need not signal.
  bool RunLocked(Lock& lock, const char* call, pa_operation* operation,
                 Clock::time_point deadline = Clock::now() + kDefaultTimeout);

  // Starts an operation of `call` with `start` under the lock and waits for it.
  bool Run(const char* call, const std::function<pa_operation*(pa_context*)>& start,
           Clock::time_point deadline = Clock::now() + kDefaultTimeout);

 private:
  struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* mainloop) const;
  };
  struct ContextDeleter {
    void operator()(pa_context* context) const;
  };

  PulseConnection() = default;
  static void OnContextState(pa_context* context, void* self);

  // Declared in this order so the context goes before its loop.
  std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> m_mainloop;
  std::unique_ptr<pa_context, ContextDeleter> m_context;
  bool m_running = false;
};
