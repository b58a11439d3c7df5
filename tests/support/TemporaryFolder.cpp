// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TemporaryFolder.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

// Makes the folder under a unique name: mkdtemp replaces the X's in `pattern` itself, so the
// string holds the real path afterwards. It is open to the owner only.
TemporaryFolder::TemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "audiotools-test.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder under " + pattern);
  m_root = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // A folder the test closed would keep what is in it.
  std::error_code ignored;
  // The root comes first, as a closed root could not even be listed.
  fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ignored);
  // The iterator hands out a folder before it goes into it, so the rights added in the body come
  // in time for the next increment. Links are left out because permissions() would change their
  // target.
  for (auto entry = fs::recursive_directory_iterator(m_root, ignored); entry != fs::recursive_directory_iterator();
       entry.increment(ignored))
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(m_root, ignored);
}

std::vector<std::string> TemporaryFolder::Names() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
