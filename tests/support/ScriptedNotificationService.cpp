// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScriptedNotificationService.h"

#include "tests/support/RunEventsUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonDocument>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

bool Registered() {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus && bus->isServiceRegistered(kService).value();
}

}  // namespace

ScriptedNotificationService::ScriptedNotificationService() {
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(NOTIFICATION_SERVICE)});
  RunEventsUntil([this] {
    ReadLines();
    return m_ready || m_process.state() == QProcess::NotRunning;
  });
}

ScriptedNotificationService::~ScriptedNotificationService() { Stop(); }

void ScriptedNotificationService::ReadLines() {
  m_partial += m_process.readAllStandardOutput();
  for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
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
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.closeWriteChannel();
  RunEventsUntil([this] { return m_process.state() == QProcess::NotRunning; });
  if (m_process.state() != QProcess::NotRunning) {
    m_process.kill();
    m_process.waitForFinished();
  }
  RunEventsUntil([] { return !Registered(); });
}
