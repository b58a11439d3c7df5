#include "InstallFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/win32/win32_sysdir.h"

namespace fs = std::filesystem;

void InstallFixture::SetUp() {
  if (const char* old = std::getenv("XDG_DATA_HOME")) {
    m_hadDataHome = true;
    m_savedDataHome = old;
  }
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  m_root = fs::temp_directory_path() /
          ("conversion_" + std::string(test->name()) + "_" + std::to_string(getpid()));
  fs::remove_all(m_root);
  fs::create_directories(m_root);
  setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
  setenv("CONVERSION_REGISTER_LOG", (m_root / "register.log").c_str(), 1);
}

void InstallFixture::TearDown() {
  if (m_hadDataHome)
    setenv("XDG_DATA_HOME", m_savedDataHome.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  unsetenv("CONVERSION_REGISTER_LOG");
  std::error_code ignored;
  fs::remove_all(m_root, ignored);
}

fs::path InstallFixture::SystemFolder() const {
  char buffer[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
  EXPECT_GT(length, 0u);
  EXPECT_LT(length, MAX_PATH);
  return buffer;
}

void InstallFixture::PlaceModule(const fs::path& module) const {
  fs::copy_file(module, ModulePath(), fs::copy_options::overwrite_existing);
}

std::vector<std::string> InstallFixture::Registrations() const {
  std::vector<std::string> tags;
  std::ifstream log(m_root / "register.log");
  for (std::string line; std::getline(log, line);) tags.push_back(line);
  return tags;
}

std::string InstallFixture::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
