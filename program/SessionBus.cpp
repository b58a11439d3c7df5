// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/SessionBus.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

// Looks on disk only when the address variable is unset or empty; it tests for the socket without
// connecting.
bool SessionBusAddressKnown() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}
