// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted desktop notification service of the tests
// (notification_service.py) as a child process on the test's session bus,
// which the test runs under a private one (dbus-run-session): what programs
// sent it, Notify calls and launcher updates, each as the JSON object it
// printed, and a user's click on a notice's action.
//
// The service is started by posix_spawn, not QProcess: Qt starts its
// children with a clone that shares the parent's memory until the exec, and
// what the child's calls do to ThreadSanitizer's state of the starting
// thread stays there, so that the sanitizer then misses that thread's locks
// and reports races that are none.
//
// GUI or main thread of a QCoreApplication; the waits turn its event loop.
#pragma once

#include "platform/posix/UniqueFd.h"

#include <QJsonObject>
#include <QString>

#include <sys/types.h>

#include <vector>

class ScriptedNotificationService {
 public:
  // Starts the service and waits until it owns its name.
  ScriptedNotificationService();
  ~ScriptedNotificationService();
  ScriptedNotificationService(const ScriptedNotificationService&) = delete;
  ScriptedNotificationService& operator=(const ScriptedNotificationService&) = delete;

  bool Ready() const { return m_ready; }
  // The Notify calls and the launcher updates received so far.
  const std::vector<QJsonObject>& Notices();
  const std::vector<QJsonObject>& Updates();
  // Waits until `count` Notify calls (launcher updates) have come; false
  // after a few seconds without.
  bool WaitForNotices(std::size_t count);
  bool WaitForUpdates(std::size_t count);
  // Tells the bus that the user invoked `action` of notice `id`.
  bool InvokeAction(unsigned id, const QString& action);
  // Ends the service and waits until its name has left the bus.
  void Stop();

 private:
  void ReadLines();
  // Whether the child runs; one that ended is reaped.
  bool Running();

  pid_t m_pid = -1;
  UniqueFd m_input;   // its standard input: the service ends when it closes
  UniqueFd m_output;  // its standard output, non-blocking
  QByteArray m_partial;
  bool m_ready = false;
  std::vector<QJsonObject> m_notices;
  std::vector<QJsonObject> m_updates;
};
