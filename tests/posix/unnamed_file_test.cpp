// SPDX-License-Identifier: GPL-3.0-or-later
// CUnnamedFile: what each commit does with what has the name (nothing, a
// file, a link, a folder), the descriptor a commit keeps or closes, a name
// taken and tried again, the new file's permissions, and no trace of a file
// discarded or never committed. Each rule runs with the unnamed file and
// with the hidden name that stands in for it where a file system has none.
#include "platform/posix/CUnnamedFile.h"
#include "platform/posix/WriteAll.h"
#include "tests/posix/FileTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using Staging = CUnnamedFile::Staging;
using AtCommit = CUnnamedFile::AtCommit;

namespace {

// What has the name before the commit.
enum class AtName { nothing, file, linkToFile, danglingLink, folder };

const char* Describe(AtName at) {
  switch (at) {
    case AtName::nothing:
      return "nothing";
    case AtName::file:
      return "a file";
    case AtName::linkToFile:
      return "a link to a file";
    case AtName::danglingLink:
      return "a dangling link";
    case AtName::folder:
      return "a folder";
  }
  return "?";
}

class UnnamedFile : public ::testing::TestWithParam<Staging> {
 protected:
  // Opens a file in the test's folder and writes `content` into it.
  void OpenWith(CUnnamedFile& file, const std::string& content, mode_t mode = 0644) const {
    ASSERT_EQ(file.Open(m_folder.Root().string(), mode, GetParam()), 0);
    ASSERT_EQ(WriteAll(file.Descriptor(), content.data(), content.size()), 0);
  }

  // Puts `at` under "take.wav"; a link names "other.wav", which holds "other"
  // unless the link dangles.
  void Plant(AtName at) const {
    const fs::path name = m_folder / "take.wav";
    switch (at) {
      case AtName::nothing:
        break;
      case AtName::file:
        std::ofstream(name) << "old";
        break;
      case AtName::linkToFile:
        std::ofstream(m_folder / "other.wav") << "other";
        fs::create_symlink("other.wav", name);
        break;
      case AtName::danglingLink:
        fs::create_symlink("other.wav", name);
        break;
      case AtName::folder:
        fs::create_directory(name);
        break;
    }
  }

  TemporaryFolder m_folder;
};

TEST_P(UnnamedFile, EachCommitTakesOrLeavesWhatHasTheName) {
  struct Case {
    AtName at;
    bool replacing;
    int result;
  };
  const Case cases[] = {
      {AtName::nothing, true, 0},      {AtName::nothing, false, 0},           {AtName::file, true, 0},
      {AtName::file, false, EEXIST},   {AtName::linkToFile, true, 0},         {AtName::linkToFile, false, EEXIST},
      {AtName::danglingLink, true, 0}, {AtName::danglingLink, false, EEXIST}, {AtName::folder, true, EISDIR},
      {AtName::folder, false, EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.replacing ? "CommitReplacing over " : "CommitNew over ") + Describe(c.at));
    Plant(c.at);
    const std::vector<std::string> before = m_folder.Names();
    const fs::path name = m_folder / "take.wav";
    {
      CUnnamedFile file;
      OpenWith(file, "new");
      const int result =
          c.replacing ? file.CommitReplacing("take.wav", AtCommit::close) : file.CommitNew("take.wav", AtCommit::close);
      ASSERT_EQ(result, c.result);
      EXPECT_EQ(file.IsOpen(), result != 0) << "a failed commit leaves the file the caller's";
    }
    if (c.result == 0) {
      // The name itself is replaced: a link there is not followed.
      EXPECT_FALSE(fs::is_symlink(name));
      EXPECT_EQ(ReadFile(name), "new");
      if (c.at == AtName::linkToFile) {
        EXPECT_EQ(ReadFile(m_folder / "other.wav"), "other");
      }
    } else {
      EXPECT_EQ(m_folder.Names(), before) << "what had the name stays, and nothing is left beside it";
      if (c.at == AtName::file) {
        EXPECT_EQ(ReadFile(name), "old");
      }
      if (c.at == AtName::danglingLink) {
        EXPECT_FALSE(fs::exists(m_folder / "other.wav")) << "the link is not followed";
      }
    }
    for (const std::string& left : m_folder.Names()) fs::remove_all(m_folder / left);
  }
}

// Rename mode's loop: the name was taken when the commit came, so the same
// file goes under the next free one.
TEST_P(UnnamedFile, ANameTakenAtTheCommitLeavesTheFileForTheNextName) {
  std::ofstream(m_folder / "take.wav") << "old";
  CUnnamedFile file;
  OpenWith(file, "new");
  ASSERT_EQ(file.CommitNew("take.wav", AtCommit::close), EEXIST);
  ASSERT_TRUE(file.IsOpen());
  ASSERT_EQ(file.CommitNew("take (2).wav", AtCommit::close), 0);
  EXPECT_EQ(ReadFile(m_folder / "take.wav"), "old");
  EXPECT_EQ(ReadFile(m_folder / "take (2).wav"), "new");
  EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"take (2).wav", "take.wav"}));
  EXPECT_EQ(file.CommitNew("take (3).wav", AtCommit::close), EBADF) << "a committed file is not the object's";
}

TEST_P(UnnamedFile, ACommitKeepsTheDescriptorOpenOrClosesIt) {
  for (bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "CommitReplacing" : "CommitNew");
    for (AtCommit at : {AtCommit::keepOpen, AtCommit::close}) {
      SCOPED_TRACE(at == AtCommit::keepOpen ? "keepOpen" : "close");
      const std::string name = at == AtCommit::keepOpen ? "take.wav" : "closed.wav";
      if (replacing) std::ofstream(m_folder / name) << "old";
      CUnnamedFile file;
      OpenWith(file, "new");
      EXPECT_EQ(file.Release().Get(), -1) << "an uncommitted file is not handed out";
      const int result = replacing ? file.CommitReplacing(name, at) : file.CommitNew(name, at);
      ASSERT_EQ(result, 0);
      UniqueFd released = file.Release();
      if (at == AtCommit::close) {
        EXPECT_FALSE(released);
        continue;
      }
      ASSERT_TRUE(released);
      // The descriptor is the named file's: it reads what was written and
      // writes on under the name.
      char read[3] = {};
      EXPECT_EQ(::pread(released.Get(), read, 3, 0), 3);
      EXPECT_EQ(std::string(read, 3), "new");
      ASSERT_EQ(WriteAll(released.Get(), "er", 2), 0);
      EXPECT_EQ(ReadFile(m_folder / name), "newer");
    }
    for (const std::string& left : m_folder.Names()) fs::remove(m_folder / left);
  }
}

TEST_P(UnnamedFile, TheNewFileHasTheModeGivenLessTheUmask) {
  const struct {
    mode_t mode;
    mode_t umask;
    mode_t result;
  } cases[] = {{0600, 022, 0600}, {0666, 022, 0644}, {0666, 027, 0640}, {0644, 0, 0644}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const mode_t old = ::umask(c.umask);
    CUnnamedFile file;
    const int opened = file.Open(m_folder.Root().string(), c.mode, GetParam());
    ::umask(old);
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(file.CommitNew("take.wav", AtCommit::close), 0);
    struct stat info {};
    ASSERT_EQ(::stat((m_folder / "take.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.result);
    fs::remove(m_folder / "take.wav");
  }
}

// While it is written the file has no name where the file system allows
// it, else one short hidden one; Discard, the destructor and a new Open
// each leave nothing of it.
TEST_P(UnnamedFile, AnUncommittedFileLeavesNoTrace) {
  CUnnamedFile file;
  OpenWith(file, "new");
  const std::vector<std::string> names = m_folder.Names();
  if (GetParam() == Staging::unnamedWherePossible) {
    EXPECT_EQ(names, std::vector<std::string>{});
  } else {
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0][0], '.');
    EXPECT_LE(names[0].size(), 64u) << "short, whatever the final name";
  }
  file.Discard();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Descriptor(), -1);
  EXPECT_EQ(file.CommitReplacing("take.wav", AtCommit::close), EBADF);
  EXPECT_EQ(m_folder.Names(), std::vector<std::string>{});

  OpenWith(file, "first");
  OpenWith(file, "second");
  {
    CUnnamedFile dropped;
    OpenWith(dropped, "dropped");
  }
  EXPECT_LE(m_folder.Names().size(), 1u) << "the first file went with the second Open, the dropped one with it";
  file.Discard();
  EXPECT_EQ(m_folder.Names(), std::vector<std::string>{});
}

TEST_P(UnnamedFile, AFolderThatCannotBeOpenedIsReported) {
  std::ofstream(m_folder / "file") << "a file";
  const struct {
    std::string folder;
    int error;
  } cases[] = {
      {"", ENOENT},
      {(m_folder / "missing").string(), ENOENT},
      {(m_folder / "file").string(), ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    CUnnamedFile file;
    EXPECT_EQ(file.Open(c.folder, 0600, GetParam()), c.error);
    EXPECT_FALSE(file.IsOpen());
  }
  CUnnamedFile file;
  EXPECT_EQ(file.OpenIn(-1, 0600, GetParam()), EBADF);
  EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"file"});
}

INSTANTIATE_TEST_SUITE_P(Staging, UnnamedFile, ::testing::Values(Staging::unnamedWherePossible, Staging::hiddenName),
                         [](const auto& test) { return std::string(NameOf(test.param)); });

// A hidden name tells whose file it is: the program's name and the
// process's id, then a random part.
TEST(UnnamedFileNames, AHiddenNameCarriesTheProgramAndTheProcess) {
  TemporaryFolder folder;
  CUnnamedFile file;
  ASSERT_EQ(file.Open(folder.Root().string(), 0600, Staging::hiddenName), 0);
  const std::vector<std::string> names = folder.Names();
  ASSERT_EQ(names.size(), 1u);
  // GoogleTest's own regular expressions: GCC 12 reports std::regex's
  // insides as used uninitialized in the sanitizer builds.
  EXPECT_THAT(names[0], ::testing::MatchesRegex("\\." + std::string(program_invocation_short_name) + "\\." +
                                                std::to_string(::getpid()) + "\\.[0-9a-f]{12}"));
}

// A process killed while it wrote under a hidden name leaves that file; the
// next Open of this program in the folder removes it, and only what is
// certainly such a leftover of this program and this user: not a file of a
// process that runs, of another program, of another user, nor what only
// looks like one.
TEST(UnnamedFileNames, TheNextOpenRemovesTheHiddenFilesOfProcessesThatAreGone) {
  TemporaryFolder folder;
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // A process of this program that runs until the test ends.
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t running = ::fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    ::close(hold[1]);
    char byte = 0;
    const ssize_t ignored = ::read(hold[0], &byte, 1);
    ::_exit(ignored < 0 ? 1 : 0);
  }
  ::close(hold[0]);
  const std::string program = program_invocation_short_name;
  const auto hidden = [&](const std::string& who, pid_t pid, const char* random) {
    return "." + who + "." + std::to_string(pid) + "." + random;
  };
  constexpr uid_t kMe = static_cast<uid_t>(-1);
  struct Case {
    const char* what;
    std::string name;
    uid_t owner;  // kMe: the user's
    bool removed;
  };
  const Case cases[] = {
      {"this program's, its process gone", hidden(program, gone, "0123456789ab"), kMe, true},
      {"this process's own", hidden(program, ::getpid(), "0123456789ab"), kMe, false},
      {"another program's", hidden("other", gone, "0123456789ab"), kMe, false},
      {"a running process's", hidden(program, running, "0123456789ab"), kMe, false},
      {"a number now given to another program (pid 1)", hidden(program, 1, "0123456789ab"), kMe, true},
      {"a random part that is not hex", hidden(program, gone, "0123456789xy"), kMe, false},
      {"a random part too short", hidden(program, gone, "0123"), kMe, false},
      {"a visible name", hidden(program, gone, "0123456789ab").substr(1), kMe, false},
      {"another user's", hidden(program, gone, "ba9876543210"), 65534, false},
  };
  for (const Case& c : cases) {
    if (c.owner != kMe && ::geteuid() != 0) continue;  // only root gives a file away
    std::ofstream(folder / c.name) << "left";
    if (c.owner != kMe) {
      ASSERT_EQ(::chown((folder / c.name).c_str(), c.owner, c.owner), 0);
    }
  }
  fs::create_directory(folder / hidden(program, gone, "abcdefabcdef"));  // a folder is never such a file
  CUnnamedFile file;
  ASSERT_EQ(file.Open(folder.Root().string(), 0600, Staging::unnamedWherePossible), 0);
  for (const Case& c : cases) {
    if (c.owner != kMe && ::geteuid() != 0) continue;
    EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(folder / hidden(program, gone, "abcdefabcdef")));
  ::close(hold[1]);
  ::waitpid(running, nullptr, 0);
}

}  // namespace
