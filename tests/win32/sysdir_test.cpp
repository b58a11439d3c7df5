#include "platform/win32/win32_sysdir.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets its own XDG data home and HOME, and puts back the old ones.
class SystemDirectory : public ::testing::Test {
 protected:

  static std::string Call() {
    char buffer[260] = {};
    UINT length = GetSystemDirectoryA(buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return {};
    EXPECT_EQ(std::string(buffer).size(), length);
    return buffer;
  }
  static mode_t Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  TemporaryFolder m_folder;
  ScopedEnvironment m_environment;
};

TEST_F(SystemDirectory, IsAPrivateFolderUnderTheDataHome) {
  m_environment.Set("XDG_DATA_HOME", m_folder.Path("data"));
  std::string folder = Call();
  EXPECT_EQ(folder, (m_folder / "data/audiotools/system").string());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(m_folder / "data/audiotools"), 0700u);
  // A second call finds the same folder.
  EXPECT_EQ(Call(), folder);
}

TEST_F(SystemDirectory, RelativeOrMissingDataHomeFallsBackToHome) {
  m_environment.Set("HOME", m_folder.Path("home"));
  const char* const dataHomes[] = {"relative/data", ""};
  for (const char* dataHome : dataHomes) {
    m_environment.Set("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(Call(), (m_folder / "home/.local/share/audiotools/system").string());
  }
  m_environment.Unset("XDG_DATA_HOME");
  EXPECT_EQ(Call(), (m_folder / "home/.local/share/audiotools/system").string());
}

TEST_F(SystemDirectory, OpenFolderIsMadePrivate) {
  fs::path folder = m_folder / "data/audiotools/system";
  fs::create_directories(folder);
  chmod(folder.c_str(), 0777);
  m_environment.Set("XDG_DATA_HOME", m_folder.Path("data"));
  EXPECT_EQ(Call(), folder.string());
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(SystemDirectory, FileOrLinkInItsPlaceGivesZero) {
  m_environment.Set("XDG_DATA_HOME", m_folder.Path("data"));
  fs::create_directories(m_folder / "data/audiotools");
  std::ofstream(m_folder / "data/audiotools/system") << "not a folder";
  char buffer[260];
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 0u);

  fs::remove(m_folder / "data/audiotools/system");
  fs::create_directories(m_folder / "elsewhere");
  fs::create_directory_symlink(m_folder / "elsewhere", m_folder / "data/audiotools/system");
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 0u);
}

TEST_F(SystemDirectory, ShortBufferGetsTheSizeNeededAndStaysUntouched) {
  m_environment.Set("XDG_DATA_HOME", m_folder.Path("data"));
  std::string folder = Call();
  const auto length = static_cast<UINT>(folder.size());
  char buffer[260];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  EXPECT_EQ(GetSystemDirectoryA(buffer, length), length + 1);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(GetSystemDirectoryA(nullptr, 0), length + 1);
  EXPECT_EQ(GetSystemDirectoryA(buffer, length + 1), length);
  EXPECT_EQ(std::string(buffer), folder);
}

}  // namespace
