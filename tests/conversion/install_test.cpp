// WavDest installation in a program whose resource BIN 1016 is the
// registering stand-in module (REGISTER_MODULE_FILE).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "InstallFixture.h"
#include "conversion/WavDestInstall.h"

namespace fs = std::filesystem;

namespace {

using WavDestInstall = InstallFixture;

std::vector<std::string> Repeat(const std::string& tag, std::size_t times) {
  return std::vector<std::string>(times, tag);
}

std::vector<fs::path> FolderEntries(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename());
  return entries;
}

TEST_F(WavDestInstall, MissingModuleIsWrittenFromTheResourceAndRegistered) {
  ASSERT_FALSE(fs::exists(ModulePath()));
  EXPECT_EQ(InstallWavDestFilter(), 1);
  EXPECT_EQ(ReadFile(ModulePath()), ReadFile(REGISTER_MODULE_FILE));
  EXPECT_EQ(Registrations(), Repeat("ok", 1));
  // Only the module is left in the folder: no temporary file.
  EXPECT_EQ(FolderEntries(SystemFolder()), std::vector<fs::path>{"wavdest.ax"});
}

TEST_F(WavDestInstall, LaterCallsOnlyRegister) {
  ASSERT_EQ(InstallWavDestFilter(), 1);
  struct stat before {};
  ASSERT_EQ(stat(ModulePath().c_str(), &before), 0);
  EXPECT_EQ(InstallWavDestFilter(), 1);
  EXPECT_EQ(InstallWavDestFilter(), 1);
  struct stat after {};
  ASSERT_EQ(stat(ModulePath().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Registrations(), Repeat("ok", 3));
}

// The module there is used as it is, whatever it holds: the other stand-in,
// whose registration fails, is called, counts as installed, and stays.
TEST_F(WavDestInstall, ExistingModuleIsNeitherReadFromTheResourceNorRewritten) {
  PlaceModule(FAILING_REGISTER_MODULE_FILE);
  EXPECT_EQ(InstallWavDestFilter(), 1);
  EXPECT_EQ(InstallWavDestFilter(), 1);
  EXPECT_EQ(ReadFile(ModulePath()), ReadFile(FAILING_REGISTER_MODULE_FILE));
  EXPECT_EQ(Registrations(), Repeat("failing", 2));
}

TEST_F(WavDestInstall, UnusableModuleGivesZeroOnEveryCallAndStays) {
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"no DllRegisterServer", ReadFile(PLAIN_MODULE_FILE)},
      {"not a module", "MZ but not really a module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(ModulePath(), std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(InstallWavDestFilter(), 0);
    EXPECT_EQ(InstallWavDestFilter(), 0);
    EXPECT_EQ(ReadFile(ModulePath()), c.content);
  }
  EXPECT_TRUE(Registrations().empty());
}

TEST_F(WavDestInstall, NoSystemFolderGivesZero) {
  std::ofstream(m_root / "file") << "in the way";
  setenv("XDG_DATA_HOME", (m_root / "file/data").c_str(), 1);
  EXPECT_EQ(InstallWavDestFilter(), 0);
  EXPECT_TRUE(Registrations().empty());
}

TEST_F(WavDestInstall, ExtractWritesTheWholeResourceOverAnExistingFile) {
  fs::path target = m_root / "copy.ax";
  std::ofstream(target) << "older and longer content than nothing";
  EXPECT_EQ(ExtractResourceToFile(kWavDestResourceId, target.c_str()), 1);
  EXPECT_EQ(ReadFile(target), ReadFile(REGISTER_MODULE_FILE));
}

TEST_F(WavDestInstall, ExtractFailuresWriteNothing) {
  fs::path existing = m_root / "existing.ax";
  std::ofstream(existing) << "keep me";
  EXPECT_EQ(ExtractResourceToFile(1017, (m_root / "other.ax").c_str()), 0);
  EXPECT_EQ(ExtractResourceToFile(1017, existing.c_str()), 0);
  EXPECT_EQ(ExtractResourceToFile(-1, existing.c_str()), 0);
  EXPECT_EQ(ExtractResourceToFile(kWavDestResourceId, (m_root / "missing/x.ax").c_str()), 0);
  EXPECT_EQ(ExtractResourceToFile(kWavDestResourceId, m_root.c_str()), 0);
  EXPECT_EQ(ExtractResourceToFile(kWavDestResourceId, nullptr), 0);
  EXPECT_EQ(ReadFile(existing), "keep me");
  EXPECT_FALSE(fs::exists(m_root / "other.ax"));
  EXPECT_EQ(FolderEntries(m_root), std::vector<fs::path>{"existing.ax"});
}

// A write that stops part-way (here at a file size limit) leaves the old
// file and no partial one.
TEST_F(WavDestInstall, WriteFailingPartWayLeavesNoPartialFile) {
  fs::path existing = m_root / "existing.ax";
  std::ofstream(existing) << "keep me";
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldAction {};
  sigaction(SIGXFSZ, &ignore, &oldAction);
  rlimit oldLimit {};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit limit = oldLimit;
  limit.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int result = ExtractResourceToFile(kWavDestResourceId, existing.c_str());
  int missingResult = ExtractResourceToFile(kWavDestResourceId, (m_root / "new.ax").c_str());
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  sigaction(SIGXFSZ, &oldAction, nullptr);

  ASSERT_GT(fs::file_size(REGISTER_MODULE_FILE), 512u);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(missingResult, 0);
  EXPECT_EQ(ReadFile(existing), "keep me");
  EXPECT_EQ(FolderEntries(m_root), std::vector<fs::path>{"existing.ax"});
}

}  // namespace
