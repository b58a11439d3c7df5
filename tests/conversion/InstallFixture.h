// SPDX-License-Identifier: GPL-3.0-or-later
// A private system folder and registration log for each test: XDG_DATA_HOME
// points into a fresh folder, and the stand-in modules log their
// registrations there.
#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class InstallFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // The folder GetSystemDirectoryA gives, and wavdest.ax in it.
  std::filesystem::path SystemFolder() const;
  std::filesystem::path ModulePath() const { return SystemFolder() / "wavdest.ax"; }
  // Puts a copy of `module` in place of wavdest.ax.
  void PlaceModule(const std::filesystem::path& module) const;
  // Lets every user write into the system folder, so that installation
  // refuses it, or makes it the user's alone again.
  void ShareSystemFolder(bool shared) const;
  // The tags of the registrations so far, in order.
  std::vector<std::string> Registrations() const;

  static std::string ReadFile(const std::filesystem::path& path);

  std::filesystem::path m_root;

 private:
  TemporaryFolder m_folder;
  ScopedEnvironment m_environment;
};
