// SPDX-License-Identifier: GPL-3.0-or-later
// A tmpfs of a given size mounted on a fresh folder for the object's life:
// another file system than the test's temporary folder, and one that fills
// up. Mounting needs the right to (the tests run as root); a test skips
// when Mounted() is false.
#pragma once

#include "tests/support/TemporaryFolder.h"

#include <cstddef>
#include <filesystem>
#include <string>

class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::size_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return m_mounted; }
  const std::filesystem::path& Root() const { return m_folder.Root(); }
  std::string Path(const std::string& name) const { return m_folder.Path(name); }

 private:
  TemporaryFolder m_folder;
  bool m_mounted = false;
};
