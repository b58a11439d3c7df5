// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseConnection.h"

#include <sys/time.h>

#include "platform/winmm/SoundServerApplication.h"
#include "platform/winmm/pulse/PulseTrace.h"

namespace {

// A wall-clock time event that only wakes the waiters, so that a wait on a
// server that never answers still ends at its deadline.
struct DeadlineTimer {
  // Needs the mainloop's lock held. Turns the deadline into wall-clock time by adding what is left
  // of it to the present: 2 s left gives an event 2 s from now.
  DeadlineTimer(pa_threaded_mainloop* mainloop, PulseConnection::Clock::time_point deadline)
      : api(pa_threaded_mainloop_get_api(mainloop)) {
    auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(deadline - PulseConnection::Clock::now());
    timeval when;
    pa_gettimeofday(&when);
    // A deadline already past gives 0, so the event is due at once; a negative count cast to the
    // unsigned pa_usec_t would become an enormous delay.
    pa_timeval_add(&when, remaining.count() > 0 ? static_cast<pa_usec_t>(remaining.count()) : 0);
    event = api->time_new(api, &when, &DeadlineTimer::OnTime, mainloop);
  }
  ~DeadlineTimer() {
    if (event != nullptr) api->time_free(event);
  }
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  static void OnTime(pa_mainloop_api*, pa_time_event*, const timeval*, void* mainloop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
  }

  pa_mainloop_api* api;
  pa_time_event* event = nullptr;
};

void OnOperationState(pa_operation*, void* mainloop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
}

}  // namespace

// Callbacks go first, so that disconnecting cannot call into an owner that is being torn down. A
// stream that never connected, or has already failed, is not disconnected, only released.
void PaStreamDeleter::operator()(pa_stream* stream) const {
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

void PulseConnection::MainloopDeleter::operator()(pa_threaded_mainloop* mainloop) const {
  pa_threaded_mainloop_free(mainloop);
}

// Disconnecting changes the context's state, so the callback, which holds a bare pointer to the
// connection, is removed before that.
void PulseConnection::ContextDeleter::operator()(pa_context* context) const {
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
}

PulseConnection::Lock::Lock(PulseConnection& connection) : m_mainloop(connection.m_mainloop.get()) {
  pa_threaded_mainloop_lock(m_mainloop);
}

PulseConnection::Lock::~Lock() { pa_threaded_mainloop_unlock(m_mainloop); }

// Sets up mainloop, context and state callback before the thread starts, then connects and waits
// under the lock. A failure at any step returns null and the destructor undoes what was built.
std::unique_ptr<PulseConnection> PulseConnection::Connect(Clock::time_point deadline) {
  std::unique_ptr<PulseConnection> connection(new PulseConnection);
  connection->m_mainloop.reset(pa_threaded_mainloop_new());
  // These two give no reason of their own when they fail.
  if (!connection->m_mainloop) {
    TracePulseFailure("pa_threaded_mainloop_new", PA_ERR_INTERNAL);
    return nullptr;
  }

  std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> properties(pa_proplist_new(), &pa_proplist_free);
  const SoundServerApplication application = CurrentSoundServerApplication();
  // A name that is no valid UTF-8 is refused; the server then shows the
  // context's name alone.
  if (pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, application.name.c_str()) < 0)
    TracePulseFailure("pa_proplist_sets", PA_ERR_INVALID);
  if (!application.iconName.empty() &&
      pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, application.iconName.c_str()) < 0)
    TracePulseFailure("pa_proplist_sets", PA_ERR_INVALID);
  connection->m_context.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(connection->m_mainloop.get()),
                                                           application.name.c_str(), properties.get()));
  if (!connection->m_context) {
    TracePulseFailure("pa_context_new_with_proplist", PA_ERR_INTERNAL);
    return nullptr;
  }
  pa_context_set_state_callback(connection->m_context.get(), &PulseConnection::OnContextState, connection.get());

  if (pa_threaded_mainloop_start(connection->m_mainloop.get()) < 0) {
    TracePulseFailure("pa_threaded_mainloop_start", PA_ERR_INTERNAL);
    return nullptr;
  }
  connection->m_running = true;

  // Declared after the connection, so an early return releases the lock before the connection's
  // destructor stops the thread.
  Lock lock(*connection);
  pa_context* context = connection->m_context.get();
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    TracePulseFailure("pa_context_connect", context);
    return nullptr;
  }
  // A failed or terminated context counts as settled too, so a false result from the wait means
  // the deadline passed, and the state is checked again afterwards to tell success from refusal.
  auto settled = [context] {
    pa_context_state_t state = pa_context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  };
  if (!connection->WaitLocked(lock, settled, deadline)) {
    TracePulseFailure("pa_context_connect", PA_ERR_TIMEOUT);
    return nullptr;
  }
  if (pa_context_get_state(context) != PA_CONTEXT_READY) {
    TracePulseFailure("pa_context_connect", context);
    return nullptr;
  }
  return connection;
}

// The context is dropped under the lock while the thread still runs. The inner block then releases
// the lock, because stopping waits for the thread to end and would deadlock if the lock were held.
PulseConnection::~PulseConnection() {
  if (m_running) {
    {
      Lock lock(*this);
      m_context.reset();
    }
    pa_threaded_mainloop_stop(m_mainloop.get());
  }
  // Covers a connection whose thread never started; after the branch above the pointer is already
  // null.
  m_context.reset();
}

pa_context* PulseConnection::ContextLocked(const Lock&) const { return m_context.get(); }

bool PulseConnection::IsReadyLocked(const Lock&) const {
  return pa_context_get_state(m_context.get()) == PA_CONTEXT_READY;
}

void PulseConnection::Signal() { pa_threaded_mainloop_signal(m_mainloop.get(), 0); }

// True once `done` holds, false at the deadline or when the context fails. `done` runs with the
// lock held and is tested before the clock, so a condition already met succeeds even with a
// deadline in the past.
bool PulseConnection::WaitLocked(Lock& lock, const std::function<bool()>& done, Clock::time_point deadline) {
  if (done()) return true;
  DeadlineTimer timer(lock.m_mainloop, deadline);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    pa_context_state_t state = pa_context_get_state(m_context.get());
    // A connection that has failed wakes nobody again.
    if (!PA_CONTEXT_IS_GOOD(state)) return false;
    // Sleeping releases the lock and waking takes it again. Any signal on this mainloop ends the
    // sleep, whoever it was meant for, so the loop tests everything anew.
    pa_threaded_mainloop_wait(lock.m_mainloop);
  }
  return true;
}

// Takes ownership of `operation`. A null one means the request could not be started, and the
// context's error tells why.
bool PulseConnection::RunLocked(Lock& lock, const char* call, pa_operation* operation, Clock::time_point deadline) {
  PaOperationPtr owned(operation);
  if (!owned) {
    TracePulseFailure(call, m_context.get());
    return false;
  }
  pa_operation_set_state_callback(owned.get(), &OnOperationState, lock.m_mainloop);
  pa_operation* raw = owned.get();
  bool finished = WaitLocked(
      lock, [raw] { return pa_operation_get_state(raw) != PA_OPERATION_RUNNING; }, deadline);
  pa_operation_set_state_callback(raw, nullptr, nullptr);
  if (!finished) {
    // Its callback must not run later into a caller that has given up.
    pa_operation_cancel(raw);
    // On a connection that is still ready, only the deadline can have ended the wait; otherwise
    // the context's own error is the better reason.
    if (IsReadyLocked(lock))
      TracePulseFailure(call, PA_ERR_TIMEOUT);
    else
      TracePulseFailure(call, m_context.get());
    return false;
  }
  // An operation that is no longer running may have been cancelled instead of completed, and that
  // counts as a failure.
  if (pa_operation_get_state(raw) != PA_OPERATION_DONE) {
    TracePulseFailure(call, m_context.get());
    return false;
  }
  return true;
}

// Checks the state and calls `start` under one lock, so the connection cannot change between the
// two. Not for the mainloop's own thread, which would be waiting for itself.
bool PulseConnection::Run(const char* call, const std::function<pa_operation*(pa_context*)>& start,
                          Clock::time_point deadline) {
  Lock lock(*this);
  if (!IsReadyLocked(lock)) {
    TracePulseFailure(call, m_context.get());
    return false;
  }
  return RunLocked(lock, call, start(m_context.get()), deadline);
}

// Runs with the mainloop's lock already held, so it signals without taking it; the waiter in
// Connect then reads the new state itself.
void PulseConnection::OnContextState(pa_context*, void* self) { static_cast<PulseConnection*>(self)->Signal(); }
