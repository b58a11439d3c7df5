// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScriptedNotificationService.h"

#include "tests/support/RunEventsUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonDocument>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

// Runs a Python script as a child process and talks to it over two pipes and the session bus. The
// child prints one JSON record a line; ReadLines sorts them into notices and updates, and Notices
// and Updates call it before they answer, as do the waits built on them. Closing the child's
// standard input asks it to end. The waits keep the Qt event loop running.
extern char** environ;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

bool Registered() {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus && bus->isServiceRegistered(kService).value();
}

}  // namespace

ScriptedNotificationService::ScriptedNotificationService() {
  int input[2], output[2];
  // Close-on-exec matters here: a child that inherited the writing end of its own input would
  // never see that input end. The copies made by adddup2 stay open across the exec.
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  UniqueFd inputRead(input[0]);
  m_input = UniqueFd(input[1]);
  // The flag lands on both ends, but only the reading end is to keep it, so that ReadLines returns
  // when the pipe is empty.
  if (::pipe2(output, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_output = UniqueFd(output[0]);
  UniqueFd outputWrite(output[1]);
  // The child's end of its output blocks, as a terminal's would.
  ::fcntl(outputWrite.Get(), F_SETFL, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputRead.Get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outputWrite.Get(), STDOUT_FILENO);
  char python[] = "/usr/bin/python3";
  char script[] = NOTIFICATION_SERVICE;
  char* argv[] = {python, script, nullptr};
  if (::posix_spawn(&m_pid, python, &actions, nullptr, argv, environ) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // A child that ends early stops the wait too; Ready() is then false.
  RunEventsUntil([this] {
    ReadLines();
    return m_ready || !Running();
  });
}

ScriptedNotificationService::~ScriptedNotificationService() { Stop(); }

bool ScriptedNotificationService::Running() {
  if (m_pid < 0) return false;
  // Once reaped, the pid may be given to another process, so it is forgotten and never waited for
  // or killed again.
  if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_pid = -1;
  return m_pid >= 0;
}

void ScriptedNotificationService::ReadLines() {
  char buffer[4096];
  // read gives 0 when the child's output has ended and -1 when the pipe is merely empty for now.
  for (ssize_t got; m_output && (got = ::read(m_output.Get(), buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;  // nothing more now
    m_partial.append(buffer, got);
  }
  // A read can end in the middle of a record. The text after the last line break stays in
  // m_partial until the rest arrives.
  for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
    // A line that is no JSON object gives an empty one, which none of the three tests below
    // matches.
    const QJsonObject record = QJsonDocument::fromJson(m_partial.left(end)).object();
    m_partial.remove(0, end + 1);
    if (record.value(QStringLiteral("ready")).toBool()) m_ready = true;
    if (record.value(QStringLiteral("call")).toString() == QLatin1String("Notify")) m_notices.push_back(record);
    if (record.value(QStringLiteral("signal")).toString() == QLatin1String("Update")) m_updates.push_back(record);
  }
}

const std::vector<QJsonObject>& ScriptedNotificationService::Notices() {
  ReadLines();
  return m_notices;
}

const std::vector<QJsonObject>& ScriptedNotificationService::Updates() {
  ReadLines();
  return m_updates;
}

bool ScriptedNotificationService::WaitForNotices(std::size_t count) {
  // `count` is the total since the service started, not the number of new notices.
  return RunEventsUntil([&] { return Notices().size() >= count; });
}

bool ScriptedNotificationService::WaitForUpdates(std::size_t count) {
  return RunEventsUntil([&] { return Updates().size() >= count; });
}

bool ScriptedNotificationService::InvokeAction(unsigned id, const QString& action) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.audiotools.TestNotifications"),
                                                     QStringLiteral("InvokeAction"));
  call << id << action;
  return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

void ScriptedNotificationService::Stop() {
  // With the child gone there is nothing to do, so the destructor may follow an explicit Stop.
  if (!Running()) return;
  m_input.Reset();
  RunEventsUntil([this] { return !Running(); });
  // Reached only when the child outlasted the wait; after SIGKILL the blocking waitpid returns
  // soon.
  if (Running()) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  // The bus may drop the name a little after the child has ended; a next service needs it free.
  RunEventsUntil([] { return !Registered(); });
}
