// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/SessionBus.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A session has a bus by its address, or by the socket in its runtime
// folder; with neither, the programs do not ask Qt's D-Bus module.
TEST(SessionBus, IsKnownByItsAddressOrTheSocketInTheRuntimeFolder) {
  TemporaryFolder runtime;
  struct Case {
    const char* address;  // null: unset
    bool socket;          // a "bus" in XDG_RUNTIME_DIR
    bool known;
  };
  const Case cases[] = {
      {"unix:path=/run/user/1000/bus", false, true},
      {nullptr, true, true},
      {"", true, true},
      {nullptr, false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + (c.socket ? " with a socket" : ""));
    const std::filesystem::path bus = runtime / "bus";
    std::filesystem::remove(bus);
    if (c.socket) std::ofstream(bus) << "";
    ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime.Root().string());
    if (c.address)
      environment.Set("DBUS_SESSION_BUS_ADDRESS", c.address);
    else
      environment.Unset("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(SessionBusAddressKnown(), c.known);
  }
}

}  // namespace
