// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallFixture.h"

#include <fstream>
#include <iterator>

#include "platform/win32/win32_sysdir.h"

namespace fs = std::filesystem;

// The environment must be set before a test asks for the system folder, which is expected under
// m_root/data; ShareSystemFolder spells out that same path.
void InstallFixture::SetUp() {
  m_root = m_folder.Root();
  m_environment.Set("XDG_DATA_HOME", (m_root / "data").string());
  m_environment.Set("CONVERSION_REGISTER_LOG", (m_root / "register.log").string());
}

fs::path InstallFixture::SystemFolder() const {
  char buffer[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
  EXPECT_GT(length, 0u);
  // GetSystemDirectoryA returns the size it needs when the buffer is too small, so a length of
  // MAX_PATH or more means no path was written.
  EXPECT_LT(length, MAX_PATH);
  return buffer;
}

void InstallFixture::PlaceModule(const fs::path& module) const {
  fs::copy_file(module, ModulePath(), fs::copy_options::overwrite_existing);
}

void InstallFixture::ShareSystemFolder(bool shared) const {
  // Made first when sharing: a shared folder is not given out.
  const fs::path folder = shared ? SystemFolder() : m_root / "data/audiotools/system";
  fs::permissions(folder, shared ? fs::perms::all : fs::perms::owner_all);
}

std::vector<std::string> InstallFixture::Registrations() const {
  std::vector<std::string> tags;
  // Before the first registration there may be no log; reading then stops at once and the list is
  // empty.
  std::ifstream log(m_root / "register.log");
  for (std::string line; std::getline(log, line);) tags.push_back(line);
  return tags;
}

std::string InstallFixture::ReadFile(const fs::path& path) {
  // Binary mode keeps the bytes unchanged; a file that cannot be opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
