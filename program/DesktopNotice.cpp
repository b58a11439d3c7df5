// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/DesktopNotice.h"

#include "program/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <utility>

namespace {

// The names freedesktop.org's desktop notifications service publishes.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notice itself invokes.
const QString kDefaultAction = QStringLiteral("default");
constexpr int kServersTimeout = -1;  // expire_timeout: as the server likes

}  // namespace

DesktopNotice::DesktopNotice(QWidget& window, Sender sender) : m_window(window), m_sender(std::move(sender)) {}

bool DesktopNotice::Tell(const QString& summary, const QString& body) {
  // Checked before sessionBus() is touched, because that call would itself try to connect.
  if (m_window.isActiveWindow() || !SessionBusAddressKnown()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService).value()) return false;
  // Connected once, on the first notice sent; connecting again on each call would run the slots
  // several times per signal.
  if (!m_listening) {
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(OnClosed(uint, uint)));
    m_listening = true;
  }
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("desktop-entry"), m_sender.desktopEntry}};
  // The arguments follow the order of the Notify method: program name, id to replace, icon,
  // summary, body, actions, hints, timeout. An id of 0 asks for a new notice. Actions come as
  // pairs of key and label, here "default" and the showWindow text.
  notify << m_sender.program << m_shown << m_sender.icon << summary << body
         << QStringList{kDefaultAction, m_sender.showWindow} << hints << kServersTimeout;
  // The watcher is a child of this object, so destroying the notice drops a pending answer before
  // its lambda could touch m_shown.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isValid()) m_shown = reply.value();
    call->deleteLater();
  });
  return true;
}

void DesktopNotice::OnActionInvoked(uint id, const QString& action) {
  // The service may signal about other programs' notices too, so only the id on record counts; 0
  // means none is showing.
  if (id == 0 || id != m_shown || action != kDefaultAction) return;
  m_window.show();
  // Clears only the minimized bit, so a maximized window comes back maximized.
  m_window.setWindowState((m_window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  m_window.raise();
  m_window.activateWindow();
}

void DesktopNotice::OnClosed(uint id, uint) {
  // A late close of an older notice must not clear the newer one's id.
  if (id == m_shown) m_shown = 0;
}
