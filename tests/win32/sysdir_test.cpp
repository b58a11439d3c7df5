// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_sysdir.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The user that tests run as root hand folders to, and its group.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodysGroup = 65534;
// What chown takes for "the owner stays".
constexpr uid_t kKeepOwner = static_cast<uid_t>(-1);

// A group of the machine's that nobody is in ("staff", say), or nobody's
// group when there is none, which fails the case loudly.
gid_t MemberlessGroup() {
  std::vector<gid_t> primary;
  setpwent();
  while (struct passwd* account = getpwent()) primary.push_back(account->pw_gid);
  endpwent();
  gid_t found = kNobodysGroup;
  setgrent();
  while (struct group* entry = getgrent()) {
    if (!entry->gr_mem[0] && std::find(primary.begin(), primary.end(), entry->gr_gid) == primary.end()) {
      found = entry->gr_gid;
      break;
    }
  }
  endgrent();
  return found;
}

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

// Others may read the modules, but not change them: such a folder is used,
// and left as it is.
TEST_F(SystemDirectory, FolderOthersMayOnlyReadIsUsedAsItIs) {
  fs::path folder = m_folder / "data/audiotools/system";
  fs::create_directories(folder);
  chmod(folder.c_str(), 0755);
  m_environment.Set("XDG_DATA_HOME", m_folder.Path("data"));
  EXPECT_EQ(Call(), folder.string());
  EXPECT_EQ(Mode(folder), 0755u);
}

// With user-private groups (umask 002) the user's folders are writable by a
// group that holds the user alone: such folders are used as they are.
TEST_F(SystemDirectory, FolderWritableByTheUsersPrivateGroupIsUsed) {
  struct passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  struct group* own = getgrgid(me->pw_gid);
  ASSERT_NE(own, nullptr);
  if (own->gr_mem[0]) GTEST_SKIP() << "the user's group has supplementary members";
  fs::path dataHome = m_folder / "data";
  fs::create_directories(dataHome / "audiotools/system");
  for (const fs::path& folder : {dataHome, dataHome / "audiotools", dataHome / "audiotools/system"}) {
    ASSERT_EQ(chown(folder.c_str(), kKeepOwner, me->pw_gid), 0);
    chmod(folder.c_str(), 0770);
  }
  m_environment.Set("XDG_DATA_HOME", dataHome.string());
  EXPECT_EQ(Call(), (dataHome / "audiotools/system").string());
  EXPECT_EQ(Mode(dataHome / "audiotools/system"), 0770u);
}

// The folder is never made private behind the user's back: whatever was
// put there while it was open to others is not to be trusted. Each case is
// refused, the folder is left as it is, and stderr says which folder and why.
TEST_F(SystemDirectory, FoldersOthersCanChangeAreRefusedAndTheUserIsTold) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dataHome)> arrange;
    const char* refused;  // the component, below the data home
    const char* why;
  };
  const Case cases[] = {
      {"system folder writable by others",
       [](const fs::path& d) {
         fs::create_directories(d / "audiotools/system");
         chmod((d / "audiotools/system").c_str(), 0777);
       },
       "/audiotools/system", "is writable by other users"},
      {"system folder writable by a group another user is in",
       [](const fs::path& d) {
         fs::create_directories(d / "audiotools/system");
         chmod((d / "audiotools/system").c_str(), 0770);
         ASSERT_EQ(chown((d / "audiotools/system").c_str(), kKeepOwner, kNobodysGroup), 0);
       },
       "/audiotools/system", "is writable by its group"},
      {"system folder writable by a group without members",
       [](const fs::path& d) {
         fs::create_directories(d / "audiotools/system");
         chmod((d / "audiotools/system").c_str(), 0770);
         ASSERT_EQ(chown((d / "audiotools/system").c_str(), kKeepOwner, MemberlessGroup()), 0);
       },
       "/audiotools/system", "is writable by its group"},
      {"parent shared by all, not sticky",
       [](const fs::path& d) {
         fs::create_directories(d / "audiotools/system");
         chmod((d / "audiotools").c_str(), 0777);
       },
       "/audiotools", "is writable by other users"},
      {"system folder shared by all, sticky",
       [](const fs::path& d) {
         fs::create_directories(d / "audiotools/system");
         chmod((d / "audiotools/system").c_str(), 01777);
       },
       "/audiotools/system", "is writable by other users"},
      {"another user's folder in a sticky parent",
       [](const fs::path& d) {
         fs::create_directories(d / "audiotools/system");
         chmod((d / "audiotools").c_str(), 01777);
         ASSERT_EQ(chown((d / "audiotools/system").c_str(), kNobody, kNobody), 0);
       },
       "/audiotools/system", "belongs to another user (uid 65534)"},
      {"data home of another user",
       [](const fs::path& d) {
         fs::create_directories(d);
         ASSERT_EQ(chown(d.c_str(), kNobody, kNobody), 0);
       },
       "", "belongs to another user (uid 65534)"},
      {"system folder a link to a folder of the user's",
       [](const fs::path& d) {
         fs::create_directories(d / "audiotools");
         fs::create_directories(d / "elsewhere");
         fs::create_directory_symlink(d / "elsewhere", d / "audiotools/system");
       },
       "/audiotools/system", "is a symbolic link"},
      {"a file in the system folder's place",
       [](const fs::path& d) {
         fs::create_directories(d / "audiotools");
         std::ofstream(d / "audiotools/system") << "not a folder";
       },
       "/audiotools/system", "is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dataHome = m_folder / c.what / "data";
    c.arrange(dataHome);
    m_environment.Set("XDG_DATA_HOME", dataHome.string());
    const std::string folder = (dataHome / "audiotools/system").string();
    const bool there = fs::exists(fs::symlink_status(folder));
    const mode_t before = there ? Mode(folder) : 0;

    ::testing::internal::CaptureStderr();
    char buffer[260];
    EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(OpenSystemFolder());
    const std::string told = ::testing::internal::GetCapturedStderr();
    const std::string expected =
        "not using the system folder " + folder + ": " + dataHome.string() + c.refused + " " + c.why + "\n";
    EXPECT_NE(told.find(expected), std::string::npos) << told;
    // Once, however often the folder is asked for.
    EXPECT_EQ(told.find(expected), told.rfind(expected)) << told;
    if (there) {
      EXPECT_EQ(Mode(folder), before);
    }
  }
}

// A sticky folder that others may write, as /tmp, is a safe way to a
// folder of the user's (or root's) below it: no one else may rename or
// remove that folder there. The data home is used, and what is missing
// below it is made.
TEST_F(SystemDirectory, FoldersBelowASharedStickyFolderAreUsed) {
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path& base)> arrange;  // gives the data home
  };
  const Case cases[] = {
      {"a folder of the user's right below /tmp",
       [](const fs::path&) {
         std::string pattern = "/tmp/sysdir_test_XXXXXX";
         EXPECT_NE(mkdtemp(pattern.data()), nullptr);
         return fs::path(pattern) / "data";
       }},
      {"sticky folders on the way, one inside the other",
       [](const fs::path& base) {
         fs::create_directories(base / "shared/inner");
         chmod((base / "shared").c_str(), 01777);
         chmod((base / "shared/inner").c_str(), 01777);
         fs::create_directories(base / "shared/inner/mine");
         return base / "shared/inner/mine/data";
       }},
      {"the audiotools folder sticky",
       [](const fs::path& base) {
         fs::create_directories(base / "data/audiotools");
         chmod((base / "data/audiotools").c_str(), 01777);
         return base / "data";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dataHome = c.arrange(m_folder / c.what);
    m_environment.Set("XDG_DATA_HOME", dataHome.string());
    ::testing::internal::CaptureStderr();
    const std::optional<SystemFolder> folder = OpenSystemFolder();
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(folder) << told;
    EXPECT_EQ(folder->path, (dataHome / "audiotools/system").string());
    EXPECT_EQ(Mode(folder->path), 0700u);
    EXPECT_EQ(told, "");
    if (dataHome.string().rfind("/tmp/", 0) == 0) fs::remove_all(dataHome.parent_path());
  }
}

// What is made through the descriptor lands in the folder that was checked,
// though its name has come to name another folder since.
TEST_F(SystemDirectory, DescriptorKeepsToTheFolderThatWasChecked) {
  m_environment.Set("XDG_DATA_HOME", m_folder.Path("data"));
  std::optional<SystemFolder> folder = OpenSystemFolder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->path, m_folder.Path("data/audiotools/system"));
  fs::rename(folder->path, m_folder / "checked");
  fs::create_directories(m_folder / "planted");
  fs::create_directory_symlink(m_folder / "planted", folder->path);
  const int fd = openat(folder->descriptor.Get(), "made", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(fs::exists(m_folder / "checked/made"));
  EXPECT_FALSE(fs::exists(m_folder / "planted/made"));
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
