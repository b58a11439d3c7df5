// SPDX-License-Identifier: GPL-3.0-or-later
// Whether this session has a D-Bus session bus to reach: its address is in
// DBUS_SESSION_BUS_ADDRESS, or the user's bus socket is in XDG_RUNTIME_DIR,
// where systemd and dbus-broker put it. Without either, the programs leave
// Qt's D-Bus module alone: it would start its thread and try to connect
// each time it is asked, and, seen under LeakSanitizer, can be left holding
// its half-made connection when the program ends.
//
// Thread-safe; reads the environment and the file system each time.
#pragma once

bool SessionBusAddressKnown();
