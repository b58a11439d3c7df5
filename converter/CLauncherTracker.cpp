// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CLauncherTracker.h"

#include "program/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <cmath>

namespace {

// The launcher entry's names, as Unity published them and the docks and
// KDE Plasma's task manager read them.
const QString kPath = QStringLiteral("/com/canonical/unity/launcherentry/audiotools");
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

}  // namespace

CLauncherTracker::CLauncherTracker(const QString& desktopEntry)
    : m_application(QStringLiteral("application://") + desktopEntry + QStringLiteral(".desktop")) {}

void CLauncherTracker::BatchStarted(const std::vector<CBatchJob>&) { Show(0, true); }

void CLauncherTracker::Progress(const CBatchReport& report) {
  // A whole percent is all an entry can show; the report comes more often.
  const int percent = static_cast<int>(std::floor(report.share * 100));
  if (percent != m_shownPercent) Show(percent, true);
}

void CLauncherTracker::BatchFinished(const CBatchReport&) { Show(-1, false); }

void CLauncherTracker::Show(int percent, bool visible) {
  m_shownPercent = visible ? percent : -1;
  if (!SessionBusAddressKnown()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Update"));
  QVariantMap properties{{QStringLiteral("progress-visible"), visible}};
  if (visible) properties.insert(QStringLiteral("progress"), percent / 100.0);
  update << m_application << properties;
  bus.send(update);
}
