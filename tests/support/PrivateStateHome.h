// SPDX-License-Identifier: GPL-3.0-or-later
// XDG_STATE_HOME and XDG_CONFIG_HOME pointed at fresh folders of the test's
// own while the object lives, so that the recordings a test makes, those a
// recorder finds left at its start, and the settings a program keeps, are
// that test's alone. Declare it before the recorder it serves, so that it
// outlives it.
#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <filesystem>
#include <string>
#include <vector>

class PrivateStateHome {
 public:
  PrivateStateHome() : m_environment("XDG_STATE_HOME", m_folder.Root().string()) {
    m_environment.Set("XDG_CONFIG_HOME", ConfigFolder().string());
  }

  // Where the recorder keeps its recordings under this state home.
  std::filesystem::path RecordingsFolder() const { return m_folder / "audiotools" / "recordings"; }
  // The config home; a program makes its folders there.
  std::filesystem::path ConfigFolder() const { return m_folder / "config"; }
  // The names in that folder, sorted; none when it was never made.
  std::vector<std::string> Recordings() const;

 private:
  TemporaryFolder m_folder;
  ScopedEnvironment m_environment;
};
