#include "platform/win32/win32_sysdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets its own XDG data home and HOME, and puts back the old ones.
class SystemDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("XDG_DATA_HOME", m_savedXdg, m_hadXdg);
    Save("HOME", m_savedHome, m_hadHome);
    m_root = fs::temp_directory_path() / ("sysdir_test_" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override {
    Restore("XDG_DATA_HOME", m_savedXdg, m_hadXdg);
    Restore("HOME", m_savedHome, m_hadHome);
    fs::remove_all(m_root);
  }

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

  fs::path m_root;

 private:
  static void Save(const char* name, std::string& value, bool& had) {
    const char* old = std::getenv(name);
    had = old != nullptr;
    if (had) value = old;
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
  std::string m_savedXdg, m_savedHome;
  bool m_hadXdg = false, m_hadHome = false;
};

TEST_F(SystemDirectory, IsAPrivateFolderUnderTheDataHome) {
  setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
  std::string folder = Call();
  EXPECT_EQ(folder, (m_root / "data/audiotools/system").string());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(m_root / "data/audiotools"), 0700u);
  // A second call finds the same folder.
  EXPECT_EQ(Call(), folder);
}

TEST_F(SystemDirectory, RelativeOrMissingDataHomeFallsBackToHome) {
  setenv("HOME", (m_root / "home").c_str(), 1);
  const char* const dataHomes[] = {"relative/data", ""};
  for (const char* dataHome : dataHomes) {
    setenv("XDG_DATA_HOME", dataHome, 1);
    EXPECT_EQ(Call(), (m_root / "home/.local/share/audiotools/system").string());
  }
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Call(), (m_root / "home/.local/share/audiotools/system").string());
}

TEST_F(SystemDirectory, OpenFolderIsMadePrivate) {
  fs::path folder = m_root / "data/audiotools/system";
  fs::create_directories(folder);
  chmod(folder.c_str(), 0777);
  setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
  EXPECT_EQ(Call(), folder.string());
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST_F(SystemDirectory, FileOrLinkInItsPlaceGivesZero) {
  setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
  fs::create_directories(m_root / "data/audiotools");
  std::ofstream(m_root / "data/audiotools/system") << "not a folder";
  char buffer[260];
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 0u);

  fs::remove(m_root / "data/audiotools/system");
  fs::create_directories(m_root / "elsewhere");
  fs::create_directory_symlink(m_root / "elsewhere", m_root / "data/audiotools/system");
  EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 0u);
}

TEST_F(SystemDirectory, ShortBufferGetsTheSizeNeededAndStaysUntouched) {
  setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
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
