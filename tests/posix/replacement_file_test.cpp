// SPDX-License-Identifier: GPL-3.0-or-later
// CReplacementFile and WriteAll: a file written beside its target takes the
// target's place only by Commit, keeps an existing target's permissions,
// works for a name of NAME_MAX bytes, and leaves no trace otherwise, also
// when the writing process is killed.
#include "platform/posix/CReplacementFile.h"
#include "platform/posix/WriteAll.h"
#include "tests/posix/FileTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using Staging = CReplacementFile::Staging;

namespace {

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Each test writes in a folder of its own, removed afterwards; the table
// runs once with the unnamed file and once with the hidden name.
class ReplacementFile : public ::testing::TestWithParam<Staging> {
 protected:
  // Opens, writes `content` and commits: 0 or the errno of the step that failed.
  int Replace(const fs::path& target, const std::string& content) const {
    CReplacementFile file;
    if (int error = file.Open(target.string(), GetParam())) return error;
    if (int error = WriteAll(file.Descriptor(), content.data(), content.size())) return error;
    return file.Commit();
  }

  TemporaryFolder m_folder;
};

TEST_P(ReplacementFile, CommitPutsTheContentInTheTargetsPlace) {
  struct Case {
    const char* what;
    std::string name;
    bool existing;
  };
  const Case cases[] = {
      {"new target", "take.wav", false},
      {"existing target", "take.wav", true},
      {"new target of NAME_MAX bytes", std::string(NAME_MAX - 4, 'n') + ".wav", false},
      {"existing target of NAME_MAX bytes", std::string(NAME_MAX - 4, 'e') + ".wav", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = m_folder / c.name;
    if (c.existing) std::ofstream(target) << "old content, longer than the new";
    ASSERT_EQ(Replace(target, "new"), 0);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{c.name});
    fs::remove(target);
  }
}

// CommitNew takes the name only where nothing has it at that moment: a
// file, a link (dangling too) or a folder that came meanwhile stays as it
// was, and the new file leaves no trace.
TEST_P(ReplacementFile, CommitNewNeverReplacesWhatHasTheName) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& target)> arrange;
    bool committed;
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&) {}, true},
      {"a file", [](const fs::path& t) { std::ofstream(t) << "came meanwhile"; }, false},
      {"a link to a file", [&](const fs::path& t) { fs::create_symlink(m_folder / "elsewhere", t); }, false},
      {"a dangling link", [](const fs::path& t) { fs::create_symlink("nowhere", t); }, false},
      {"a folder", [](const fs::path& t) { fs::create_directory(t); }, false},
  };
  std::ofstream(m_folder / "elsewhere") << "precious";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = m_folder / "take.wav";
    CReplacementFile file;
    ASSERT_EQ(file.Open(target.string(), GetParam()), 0);
    ASSERT_EQ(WriteAll(file.Descriptor(), "new", 3), 0);
    c.arrange(target);  // while it is written
    const auto before = fs::symlink_status(target).type();
    EXPECT_EQ(file.CommitNew(), c.committed ? 0 : EEXIST);
    EXPECT_FALSE(file.IsOpen());
    if (c.committed) {
      EXPECT_EQ(ReadFile(target), "new");
    } else {
      EXPECT_EQ(fs::symlink_status(target).type(), before);
    }
    EXPECT_EQ(ReadFile(m_folder / "elsewhere"), "precious");
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"elsewhere", "take.wav"}));
    fs::remove_all(target);
  }
}

TEST_P(ReplacementFile, ExistingTargetKeepsItsPermissionsAndNewOnesGetTheUsual) {
  const fs::path target = m_folder / "take.wav";
  for (mode_t mode : {0640u, 0604u, 0600u, 0755u}) {
    SCOPED_TRACE(mode);
    std::ofstream(target) << "old";
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_EQ(Replace(target, "new"), 0);
    EXPECT_EQ(ModeOf(target), mode);
    fs::remove(target);
  }
  const mode_t old = ::umask(027);
  const int result = Replace(target, "new");
  ::umask(old);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(ModeOf(target), 0640u);
}

TEST_P(ReplacementFile, WithoutCommitTheTargetStaysAndNothingIsLeft) {
  const fs::path target = m_folder / (std::string(NAME_MAX - 4, 'd') + ".wav");
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing target" : "no target");
    if (existing) std::ofstream(target) << "old";
    const std::vector<std::string> before = m_folder.Names();
    {
      CReplacementFile file;
      ASSERT_EQ(file.Open(target.string(), GetParam()), 0);
      ASSERT_EQ(WriteAll(file.Descriptor(), "new", 3), 0);
      file.Discard();
      EXPECT_FALSE(file.IsOpen());
      EXPECT_EQ(file.Commit(), EBADF);
    }
    EXPECT_EQ(m_folder.Names(), before);
    {
      CReplacementFile file;
      ASSERT_EQ(file.Open(target.string(), GetParam()), 0);
      ASSERT_EQ(WriteAll(file.Descriptor(), "new", 3), 0);
    }
    EXPECT_EQ(m_folder.Names(), before);
    if (existing) {
      EXPECT_EQ(ReadFile(target), "old");
    }
  }
}

// While it is written the file has no name where the file system allows
// it, else a short hidden one.
TEST_P(ReplacementFile, WhileWrittenTheFileIsUnnamedOrShortAndHidden) {
  CReplacementFile file;
  ASSERT_EQ(file.Open((m_folder / (std::string(NAME_MAX, 'w'))).string(), GetParam()), 0);
  const std::vector<std::string> names = m_folder.Names();
  if (GetParam() == Staging::unnamedWherePossible) {
    EXPECT_EQ(names, std::vector<std::string>{});
  } else {
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0][0], '.');
    EXPECT_LE(names[0].size(), 64u) << "short, whatever the final name";
  }
}

TEST_P(ReplacementFile, FailuresLeaveTheTargetAsItWasAndNothingBeside) {
  std::ofstream(m_folder / "file") << "a file";
  // Open fails.
  const struct {
    std::string target;
    int error;
  } opens[] = {
      {"", ENOENT},
      {(m_folder / "missing" / "take.wav").string(), ENOENT},
      {(m_folder / "file" / "take.wav").string(), ENOTDIR},
      {(m_folder / "folder" / "").string(), EISDIR},
  };
  for (const auto& open : opens) {
    SCOPED_TRACE(open.target);
    CReplacementFile file;
    EXPECT_EQ(file.Open(open.target, GetParam()), open.error);
    EXPECT_FALSE(file.IsOpen());
  }
  // Commit fails: a folder cannot be replaced by a file.
  fs::create_directory(m_folder / "folder");
  std::ofstream(m_folder / "folder" / "inside") << "kept";
  EXPECT_EQ(Replace(m_folder / "folder", "new"), EISDIR);
  EXPECT_EQ(ReadFile(m_folder / "folder" / "inside"), "kept");
  EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"file", "folder"}));
}

// The folder is the one open when the file was opened: renamed and replaced
// by another folder meanwhile, it still gets the file. A caller's own
// descriptor of the folder serves as well as its path.
TEST_P(ReplacementFile, CommitGoesToTheFolderThatWasOpened) {
  for (bool throughDescriptor : {false, true}) {
    SCOPED_TRACE(throughDescriptor ? "folder descriptor" : "path");
    const fs::path folder = m_folder / "out";
    fs::create_directory(folder);
    UniqueFd descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(descriptor);
    CReplacementFile file;
    const int opened = throughDescriptor ? file.OpenIn(descriptor.Get(), "take.wav", GetParam())
                                         : file.Open((folder / "take.wav").string(), GetParam());
    ASSERT_EQ(opened, 0);
    descriptor.Reset();  // the file holds its own
    ASSERT_EQ(WriteAll(file.Descriptor(), "new", 3), 0);
    fs::rename(folder, m_folder / "moved");
    fs::create_directory(m_folder / "elsewhere");
    fs::create_directory_symlink(m_folder / "elsewhere", folder);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(ReadFile(m_folder / "moved" / "take.wav"), "new");
    EXPECT_TRUE(fs::is_empty(m_folder / "elsewhere"));
    for (const char* name : {"out", "moved", "elsewhere"}) fs::remove_all(m_folder / name);
  }
}

TEST_P(ReplacementFile, NamesInAFolderDescriptorAreOneComponent) {
  UniqueFd folder(::open(m_folder.Root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const struct {
    const char* name;
    int error;
  } cases[] = {{"", ENOENT}, {".", EISDIR}, {"..", EISDIR}, {"sub/take.wav", EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CReplacementFile file;
    EXPECT_EQ(file.OpenIn(folder.Get(), c.name, GetParam()), c.error);
    EXPECT_FALSE(file.IsOpen());
  }
  CReplacementFile file;
  EXPECT_EQ(file.OpenIn(-1, "take.wav", GetParam()), EBADF);
  EXPECT_EQ(m_folder.Names(), std::vector<std::string>{});
}

// A writer killed part of the way leaves nothing in the folder: the file
// had no name yet.
TEST(ReplacementFileKill, AKilledWriterLeavesNothing) {
  TemporaryFolder temporary;
  const fs::path& folder = temporary.Root();
  std::ofstream(folder / "take.wav") << "old";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CReplacementFile file;
    if (file.Open((folder / "take.wav").string()) != 0) ::_exit(1);
    if (WriteAll(file.Descriptor(), "half of it", 10) != 0) ::_exit(2);
    char done = 1;
    (void)::write(ready[1], &done, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char done = 0;
  EXPECT_EQ(::read(ready[0], &done, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"take.wav"});
  EXPECT_EQ(ReadFile(folder / "take.wav"), "old");
}

INSTANTIATE_TEST_SUITE_P(Staging, ReplacementFile,
                         ::testing::Values(Staging::unnamedWherePossible, Staging::hiddenName),
                         [](const auto& test) { return std::string(NameOf(test.param)); });

TEST(WriteAll, WritesEveryPieceInOrderAtThePositionOrAnOffset) {
  FILE* scratch = std::tmpfile();
  ASSERT_NE(scratch, nullptr);
  const int fd = ::fileno(scratch);
  std::string big(3 << 20, 'b');
  char head[] = "head";
  iovec pieces[] = {{head, 4}, {nullptr, 0}, {big.data(), big.size()}};
  EXPECT_EQ(WriteAll(fd, pieces), 0);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(4 + big.size()));
  EXPECT_EQ(WriteAll(fd, "HE", 2, 0), 0);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(4 + big.size())) << "an offset leaves the position";
  char start[5] = {};
  EXPECT_EQ(::pread(fd, start, 4, 0), 4);
  EXPECT_STREQ(start, "HEad");
  std::fclose(scratch);
}

TEST(WriteAll, GivesTheErrnoOfTheFailedWrite) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(WriteAll(full, "x", 1), ENOSPC);
  ::close(full);
  EXPECT_EQ(WriteAll(-1, "x", 1), EBADF);
}

}  // namespace
