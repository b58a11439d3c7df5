// SPDX-License-Identifier: GPL-3.0-or-later
// A private system folder (InstallFixture) with COM initialised on the test's
// thread, the system filters registered, and an empty "out" folder for the
// conversions' targets.
#pragma once

#include "InstallFixture.h"

#include <filesystem>
#include <vector>

class RealEngineFixture : public InstallFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The names in the "out" folder, sorted.
  std::vector<std::filesystem::path> OutFolder() const;
};
