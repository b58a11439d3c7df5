// SPDX-License-Identifier: GPL-3.0-or-later
// WavDest installation in a program whose resource BIN 1016 is the
// registering stand-in module (REGISTER_MODULE_FILE).
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "InstallFixture.h"
#include "conversion/WavDestInstall.h"
#include "tests/support/ScopedFileSizeLimit.h"

namespace fs = std::filesystem;

namespace {

using WavDestInstall = InstallFixture;

std::vector<std::string> Repeat(const std::string& tag, std::size_t times) {
  return std::vector<std::string>(times, tag);
}

// The user that tests run as root hand files to.
constexpr uid_t kNobody = 65534;

// A module that is not the program's own, as another user would plant it:
// the stand-in whose registration fails, owned by that user.
void PlaceForeignModule(const fs::path& folder) {
  fs::copy_file(FAILING_REGISTER_MODULE_FILE, folder / "wavdest.ax", fs::copy_options::overwrite_existing);
  ASSERT_EQ(chown((folder / "wavdest.ax").c_str(), kNobody, kNobody), 0);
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

// Whatever else is there is not loaded: it is replaced by the program's own
// module, atomically, and that is what registers. The stand-in whose
// registration fails plays the older or foreign module: it never runs.
TEST_F(WavDestInstall, ModuleThatIsNotTheProgramsOwnIsRewrittenBeforeItIsLoaded) {
  const std::string own = ReadFile(REGISTER_MODULE_FILE);
  struct Case {
    const char* what;
    std::function<void(const fs::path& module)> arrange;
  };
  auto write = [](const std::string& content) {
    return [content](const fs::path& module) { std::ofstream(module, std::ios::binary | std::ios::trunc) << content; };
  };
  const Case cases[] = {
      {"an empty file", write("")},
      {"an older module", write(ReadFile(FAILING_REGISTER_MODULE_FILE))},
      {"a module without DllRegisterServer", write(ReadFile(PLAIN_MODULE_FILE))},
      {"not a module", write("MZ but not really a module")},
      {"the module cut short", write(own.substr(0, own.size() / 2))},
      {"the module with one byte changed", write(own.substr(0, own.size() - 1) + "x")},
      {"the module, writable by its group",
       [&](const fs::path& module) {
         write(own)(module);
         chmod(module.c_str(), 0664);
       }},
      {"the module, writable by others",
       [&](const fs::path& module) {
         write(own)(module);
         chmod(module.c_str(), 0606);
       }},
      {"the module, another user's",
       [&](const fs::path& module) {
         write(own)(module);
         ASSERT_EQ(chown(module.c_str(), kNobody, kNobody), 0);
       }},
      {"a link to a copy of the module",
       [&](const fs::path& module) {
         write(own)(m_root / "copy.ax");
         fs::create_symlink(m_root / "copy.ax", module);
       }},
      {"a FIFO", [](const fs::path& module) { ASSERT_EQ(mkfifo(module.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(ModulePath());
    fs::remove(m_root / "register.log");
    c.arrange(ModulePath());
    EXPECT_EQ(InstallWavDestFilter(), 1);
    EXPECT_EQ(Registrations(), Repeat("ok", 1));
    struct stat info {};
    ASSERT_EQ(lstat(ModulePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(ModulePath()), own);
    EXPECT_EQ(FolderEntries(SystemFolder()), std::vector<fs::path>{"wavdest.ax"});
  }
}

// A folder on the way that someone else could change is not used at all:
// what is in it may have been put there, or the folder swapped for a link
// between any check and the load. Nothing in it is loaded or changed, and
// stderr names the folder and why.
TEST_F(WavDestInstall, FolderOthersCanChangeIsRefusedAndNothingInItRuns) {
  const fs::path folder = SystemFolder();
  const fs::path dataHome = m_root / "data";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    fs::path refused;
    const char* why;
  };
  const Case cases[] = {
      {"system folder writable by all, holding a foreign module",
       [&] {
         PlaceForeignModule(folder);
         chmod(folder.c_str(), 0777);
       },
       folder, "is writable by other users"},
      {"data home writable by all, the system folder swapped for a link to a foreign module",
       [&] {
         fs::create_directories(m_root / "planted");
         PlaceForeignModule(m_root / "planted");
         fs::rename(folder, m_root / "checked");
         fs::create_directory_symlink(m_root / "planted", folder);
         chmod(dataHome.c_str(), 0777);
       },
       dataHome, "is writable by other users"},
      {"data home shared and sticky, the system folder swapped for a link to a foreign module",
       [&] {
         fs::create_directories(m_root / "planted");
         PlaceForeignModule(m_root / "planted");
         fs::rename(folder, m_root / "checked");
         fs::create_directory_symlink(m_root / "planted", folder);
         chmod(dataHome.c_str(), 01777);
       },
       folder, "is a symbolic link"},
      {"data home handed to another user, who put a foreign module there",
       [&] {
         PlaceForeignModule(folder);
         ASSERT_EQ(chown(dataHome.c_str(), kNobody, kNobody), 0);
       },
       dataHome, "belongs to another user (uid 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_root);
    fs::create_directories(folder);
    c.arrange();
    const std::string foreign = ReadFile(folder / "wavdest.ax");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(InstallWavDestFilter(), 0);
    EXPECT_EQ(InstallWavDestFilter(), 0);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Registrations().empty()) << "a foreign module ran";
    EXPECT_EQ(ReadFile(folder / "wavdest.ax"), foreign);
    const std::string expected =
        "not using the system folder " + folder.string() + ": " + c.refused.string() + " " + c.why + "\n";
    EXPECT_NE(told.find(expected), std::string::npos) << told;
  }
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
  int result = -1, missingResult = -1;
  {
    ScopedFileSizeLimit limit(512);
    ASSERT_TRUE(limit.Applied());
    result = ExtractResourceToFile(kWavDestResourceId, existing.c_str());
    missingResult = ExtractResourceToFile(kWavDestResourceId, (m_root / "new.ax").c_str());
  }

  ASSERT_GT(fs::file_size(REGISTER_MODULE_FILE), 512u);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(missingResult, 0);
  EXPECT_EQ(ReadFile(existing), "keep me");
  EXPECT_EQ(FolderEntries(m_root), std::vector<fs::path>{"existing.ax"});
}

}  // namespace
