// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh private folder under the system's temporary folder for one test,
// removed with everything in it when the object goes, also what the test
// made read-only on the way.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TemporaryFolder {
 public:
  // Throws std::runtime_error when no folder can be made.
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Root() const { return m_root; }
  std::filesystem::path operator/(const std::string& name) const { return m_root / name; }
  // `name` inside the folder, as text.
  std::string Path(const std::string& name) const { return (m_root / name).string(); }
  // The names in the folder, sorted (shows what a failed write left behind).
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path m_root;
};
