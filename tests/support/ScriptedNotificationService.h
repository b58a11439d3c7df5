// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted desktop notification service of the tests
// (notification_service.py) as a child process on the test's session bus,
// which the test runs under a private one (dbus-run-session): what programs
// sent it, Notify calls and launcher updates, each as the JSON object it
// printed, and a user's click on a notice's action.
//
// GUI or main thread of a QCoreApplication; the waits turn its event loop.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>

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

  QProcess m_process;
  QByteArray m_partial;
  bool m_ready = false;
  std::vector<QJsonObject> m_notices;
  std::vector<QJsonObject> m_updates;
};
