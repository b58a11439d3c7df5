// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery folder: where it is, how private, and which recordings it
// offers as left by an earlier run.
#include "capture/RecoveryFolder.h"

#include "CaptureTestSupport.h"
#include "tests/support/PrivateStateHome.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// A recording of `frames` frames left in the folder, closed as a crash or
// an ended program leaves it.
std::string LeaveRecording(DWORD frames) {
  CWaveFileWriter file;
  EXPECT_EQ(RecoveryFolder::CreateRecording(Pcm(1, 8000, 16), file), 0);
  std::vector<BYTE> data(std::size_t{frames} * 2, 0x11);
  EXPECT_EQ(file.Append(data.data(), data.size()), 0);
  EXPECT_EQ(file.Sync(), 0);
  return file.GetPath();
}

}  // namespace

TEST(RecoveryFolder, LiesUnderXdgStateHomeOrElseUnderTheHomeFolder) {
  TemporaryFolder root;
  struct Case {
    const char* what;
    const char* state;  // nullptr: unset
    fs::path expected;
  };
  const Case cases[] = {
      {"XDG_STATE_HOME", "/state", root / "state-home" / "audiotools" / "recordings"},
      {"a relative XDG_STATE_HOME does not count", "relative/state", root / "home/.local/state/audiotools/recordings"},
      {"no XDG_STATE_HOME", nullptr, root / "home" / ".local/state/audiotools/recordings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment environment("HOME", (root / "home").string());
    if (c.state == nullptr)
      environment.Unset("XDG_STATE_HOME");
    else if (c.state[0] == '/')
      environment.Set("XDG_STATE_HOME", (root / "state-home").string());
    else
      environment.Set("XDG_STATE_HOME", c.state);
    std::string folder;
    ASSERT_EQ(RecoveryFolder::Open(folder), 0);
    EXPECT_EQ(fs::path(folder), c.expected);
    // Every folder it made is private, the recordings folder above all.
    for (fs::path made = c.expected; made != root.Root() && made.has_parent_path(); made = made.parent_path()) {
      if (made.filename() == "home") continue;
      EXPECT_EQ(ModeOf(made), 0700u) << made;
    }
  }
}

TEST(RecoveryFolder, MakesAFolderOpenToOthersPrivateAndRefusesALinkInItsPlace) {
  PrivateStateHome state;
  fs::create_directories(state.RecordingsFolder());
  fs::permissions(state.RecordingsFolder(), fs::perms(0755));
  std::string folder;
  ASSERT_EQ(RecoveryFolder::Open(folder), 0);
  EXPECT_EQ(ModeOf(state.RecordingsFolder()), 0700u);

  CWaveFileWriter file;
  ASSERT_EQ(RecoveryFolder::CreateRecording(Pcm(2, 44100, 16), file), 0);
  EXPECT_EQ(fs::path(file.GetPath()).parent_path(), state.RecordingsFolder());
  EXPECT_EQ(ModeOf(file.GetPath()), 0600u);
  EXPECT_EQ(file.Remove(), 0);

  TemporaryFolder elsewhere;
  fs::remove(state.RecordingsFolder());
  fs::create_directory_symlink(elsewhere.Root(), state.RecordingsFolder());
  EXPECT_EQ(RecoveryFolder::Open(folder), ENOTDIR);
  EXPECT_NE(RecoveryFolder::CreateRecording(Pcm(2, 44100, 16), file), 0);
  EXPECT_TRUE(elsewhere.Names().empty()) << "nothing was written through the link";
}

TEST(RecoveryFolder, TwoRecordingsStartedInOneSecondGetTwoNames) {
  PrivateStateHome state;
  CWaveFileWriter first, second;
  ASSERT_EQ(RecoveryFolder::CreateRecording(Pcm(1, 8000, 8), first), 0);
  ASSERT_EQ(RecoveryFolder::CreateRecording(Pcm(1, 8000, 8), second), 0);
  EXPECT_NE(first.GetPath(), second.GetPath());
  EXPECT_EQ(state.Recordings().size(), 2u);
}

TEST(RecoveryFolder, OffersOnlyTheRecordingsNoOneHoldsThatHoldAudio) {
  PrivateStateHome state;
  const std::string left = LeaveRecording(8000);
  CWaveFileWriter running;  // a recording another recorder is making now
  ASSERT_EQ(RecoveryFolder::CreateRecording(Pcm(1, 8000, 16), running), 0);
  std::vector<BYTE> data(4000, 0x22);
  ASSERT_EQ(running.Append(data.data(), data.size()), 0);
  ASSERT_EQ(running.Sync(), 0);
  CWaveFileWriter empty;
  ASSERT_EQ(RecoveryFolder::CreateRecording(Pcm(1, 8000, 16), empty), 0);
  const std::string emptyPath = empty.GetPath();
  empty.Close();
  const fs::path folder = state.RecordingsFolder();
  std::ofstream(folder / "noise.wav") << "not a recording";
  std::ofstream(folder / "notes.txt") << "not a recording either";
  fs::copy_file(left, folder / ".hidden.wav");

  std::vector<std::unique_ptr<CWaveFileWriter>> found = RecoveryFolder::FindLeftRecordings();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetPath(), left);
  EXPECT_EQ(found[0]->GetDataSize(), 16000u);
  // Offered means held: a second look, as another recorder would take it,
  // finds nothing while the first holds it.
  EXPECT_TRUE(RecoveryFolder::FindLeftRecordings().empty());
  found.clear();
  EXPECT_EQ(RecoveryFolder::FindLeftRecordings().size(), 1u);
  // The take without audio is removed; the rest is passed over, and none
  // of it deleted.
  EXPECT_FALSE(fs::exists(emptyPath));
  EXPECT_EQ(state.Recordings().size(), 5u);
}

TEST(RecoveryFolder, OffersTheOldestFirst) {
  PrivateStateHome state;
  // Names carry the start time; these stand for takes of two days, three
  // of them started in one second, numbered as CreateRecording numbers them.
  const fs::path folder = state.RecordingsFolder();
  const char* const oldestFirst[] = {"recording-20231231-235959.wav", "recording-20240101-090000.wav",
                                     "recording-20240101-090000-2.wav", "recording-20240101-090000-10.wav"};
  // Left in another order than they are offered in.
  for (int index : {2, 0, 3, 1})
    fs::rename(LeaveRecording(static_cast<DWORD>(100 * (index + 1))), folder / oldestFirst[index]);
  const auto found = RecoveryFolder::FindLeftRecordings();
  ASSERT_EQ(found.size(), 4u);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(fs::path(found[i]->GetPath()).filename(), oldestFirst[i]) << i;
    EXPECT_EQ(found[i]->GetDataSize(), 200u * (i + 1)) << i;
  }
}

// A file in the folder that is not the user's own regular file, or that
// others may change, is never offered as the user's recording, whatever it
// holds, and is left as it is; the user's own take is offered.
TEST(RecoveryFolder, NeverOffersAFileThatIsNotTheUsersOwnOrThatOthersMayWrite) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;  // 0: the test's own user when it is root
    bool offered;
  };
  const Case cases[] = {
      {"the user's own take", 0600, 0, true},
      {"one others may write", 0666, 0, false},
      {"one its group may write", 0620, 0, false},
      {"another user's", 0600, 65534, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != 0 && ::geteuid() != 0) continue;  // only root gives a file away
    PrivateStateHome state;
    const std::string take = LeaveRecording(8000);
    ASSERT_EQ(::chmod(take.c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(take.c_str(), c.owner, c.owner), 0);
    }
    EXPECT_EQ(RecoveryFolder::FindLeftRecordings().size(), c.offered ? 1u : 0u);
    EXPECT_TRUE(fs::exists(take));
  }
  // A planted take without audio is not the user's to remove either.
  PrivateStateHome state;
  CWaveFileWriter empty;
  ASSERT_EQ(RecoveryFolder::CreateRecording(Pcm(1, 8000, 16), empty), 0);
  const std::string planted = empty.GetPath();
  empty.Close();
  ::chmod(planted.c_str(), 0666);
  EXPECT_TRUE(RecoveryFolder::FindLeftRecordings().empty());
  EXPECT_TRUE(fs::exists(planted));
}

// The folder is reached as the converter's own is: through folders only the
// user (or root) may change, or a sticky one such as /tmp; one below a
// folder others may write is refused, and nothing is made or found there.
TEST(RecoveryFolder, IsReachedOnlyThroughFoldersNoOneElseMayChange) {
  TemporaryFolder root;
  struct Case {
    const char* what;
    mode_t mode;  // of the folder above the state home
    uid_t owner;
    int opened;  // Open's result
  };
  const Case cases[] = {
      {"below a folder of the user's", 0755, 0, 0},
      {"below a shared folder that is sticky", 01777, 0, 0},
      {"below a shared folder that is not sticky", 0777, 0, EACCES},
      {"below another user's folder that others may write", 0777, 65534, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != 0 && ::geteuid() != 0) continue;
    const fs::path above = root / c.what;
    fs::create_directory(above);
    ASSERT_EQ(::chown(above.c_str(), c.owner == 0 ? ::geteuid() : c.owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(above.c_str(), c.mode), 0);
    const fs::path stateHome = above / "state";
    fs::create_directory(stateHome);
    ScopedEnvironment environment("XDG_STATE_HOME", stateHome.string());
    std::string folder;
    EXPECT_EQ(RecoveryFolder::Open(folder), c.opened);
    EXPECT_EQ(fs::exists(stateHome / "audiotools"), c.opened == 0);
    CWaveFileWriter file;
    EXPECT_EQ(RecoveryFolder::CreateRecording(Pcm(1, 8000, 16), file) == 0, c.opened == 0);
    EXPECT_EQ(RecoveryFolder::FindLeftRecordings().empty(), true);
  }
}
