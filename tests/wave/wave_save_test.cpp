// SPDX-License-Identifier: GPL-3.0-or-later
// Saves that fail: the file error reaches the caller, and an existing
// target is left exactly as it was, with nothing half-written beside it.
#include "WaveTestFiles.h"

#include "wave/CFileError.h"
#include "wave/CWave.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <csignal>
#include <functional>

namespace {

const std::vector<unsigned char> kOldContent = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// Runs `body` in a forked child, whose limits and identity may then be
// changed without touching the test process; the child's result is its
// exit code.
int RunInChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// 0 when SaveAs raised the file error with `cause`, `osError` and `name`.
int SaveExpectingError(const CWave& wave, const std::string& name, CFileError::Cause cause, int osError) {
  try {
    wave.SaveAs(name);
    return 1;
  } catch (const CFileError& error) {
    if (error.GetCause() != cause) return 2;
    if (error.GetOsError() != osError) return 3;
    if (error.GetFileName() != name) return 4;
    return 0;
  }
}

std::size_t EntriesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

TEST(CWaveSave, IntoAFolderThatCannotBeWrittenKeepsTheExistingTarget) {
  TemporaryFolder folder;
  std::filesystem::path locked = folder.Root() / "locked";
  std::filesystem::create_directory(locked);
  std::string target = (locked / "take.wav").string();
  WriteBytes(target, kOldContent);
  // The file itself may be written; only the folder is closed.
  ::chmod(target.c_str(), 0666);
  ::chmod(locked.c_str(), 0555);
  ::chmod(folder.Root().c_str(), 0755);
  CWave wave = PatternWave(2, 44100, 16, 1000);
  int result = RunInChild([&] {
    // Root writes anywhere; the save runs as nobody then.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    return SaveExpectingError(wave, target, CFileError::accessDenied, EACCES);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(target), kOldContent);
  EXPECT_EQ(EntriesIn(locked), 1u);
}

TEST(CWaveSave, IntoAMissingFolderRaisesNotFound) {
  TemporaryFolder folder;
  EXPECT_EQ(
      SaveExpectingError(PatternWave(1, 8000, 8, 3), folder.Path("no/such/take.wav"), CFileError::fileNotFound, ENOENT),
      0);
}

TEST(CWaveSave, OntoDevFullRaisesDiskFullAndLeavesTheDevice) {
  struct stat before {};
  ASSERT_EQ(::stat("/dev/full", &before), 0);
  EXPECT_EQ(SaveExpectingError(PatternWave(1, 8000, 16, 100), "/dev/full", CFileError::diskFull, ENOSPC), 0);
  struct stat after {};
  ASSERT_EQ(::stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(CWaveSave, RunningOutOfSpaceMidwayKeepsTheExistingTargetWhole) {
  TemporaryFolder folder;
  std::string target = folder.Path("take.wav");
  WriteBytes(target, kOldContent);
  CWave wave = PatternWave(2, 44100, 16, 10000);  // 40 000 bytes
  int result = RunInChild([&] {
    // A file size limit makes the write fail part of the way through, as a
    // full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    return SaveExpectingError(wave, target, CFileError::diskFull, EFBIG);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(target), kOldContent);
  EXPECT_EQ(EntriesIn(folder.Root()), 1u);
}

TEST(CWaveSave, OntoAFolderRaisesTheErrorAndKeepsIt) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder.Root() / "take.wav");
  WriteBytes(folder.Path("take.wav/inside"), kOldContent);
  EXPECT_EQ(SaveExpectingError(PatternWave(1, 8000, 8, 3), folder.Path("take.wav"), CFileError::accessDenied, EISDIR),
            0);
  EXPECT_EQ(ReadBytes(folder.Path("take.wav/inside")), kOldContent);
}

// What is written beside the target adds nothing to the length of its name:
// a name that fills NAME_MAX is saved, and saved over.
TEST(CWaveSave, ANameThatFillsNameMaxIsSavedAndReplaced) {
  TemporaryFolder folder;
  const std::string target = folder.Path(std::string(NAME_MAX - 4, 'w') + ".wav");
  for (DWORD frames : {100u, 50u}) {
    SCOPED_TRACE(frames);
    PatternWave(1, 8000, 16, frames).SaveAs(target);
    EXPECT_EQ(ReadBytes(target).size(), 44u + 2 * frames);
    EXPECT_EQ(EntriesIn(folder.Root()), 1u);
  }
}
