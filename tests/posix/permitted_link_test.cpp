// SPDX-License-Identifier: GPL-3.0-or-later
// FollowPermittedLinks: a link is followed as the kernel's protected-symlinks
// rule would follow it, whatever fs.protected_symlinks says: in a sticky
// folder that others may write, only the user's link or the folder's
// owner's; elsewhere any. A link that may not be followed, or names
// nothing, is where a write goes: in its own place.
#include "platform/posix/PermittedLink.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The user the tests that run as root give links and folders to.
constexpr uid_t kNobody = 65534;

TEST(PermittedLink, FollowsALinkOnlyWhereTheKernelsRuleWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
  TemporaryFolder folder;
  std::ofstream(folder / "precious.wav") << "precious";
  // Folders as a shared /tmp is, as one user's shared folder is, and as a
  // group's sticky folder is.
  struct Place {
    const char* name;
    mode_t mode;
    uid_t owner;
  };
  const Place places[] = {
      {"tmp", 01777, 0}, {"theirs", 01777, kNobody}, {"plain", 0755, 0}, {"group", 01775, 0}, {"open", 0777, 0}};
  for (const Place& place : places) {
    fs::create_directory(folder / place.name);
    ASSERT_EQ(::chown((folder / place.name).c_str(), place.owner, 0), 0);
    ASSERT_EQ(::chmod((folder / place.name).c_str(), place.mode), 0);
  }
  struct Case {
    const char* what;
    const char* place;
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a shared sticky folder", "tmp", kNobody, false},
      {"the user's link in a shared sticky folder", "tmp", 0, true},
      {"the folder owner's link in its shared sticky folder", "theirs", kNobody, true},
      {"another user's link in a folder only its owner writes", "plain", kNobody, true},
      {"another user's link in a sticky folder only a group writes", "group", kNobody, true},
      {"another user's link in a shared folder without the sticky bit", "open", kNobody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path link = folder / c.place / "x.wav";
    fs::remove(link);
    fs::create_symlink(folder / "precious.wav", link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
    EXPECT_EQ(FollowPermittedLinks(link.string()), c.followed ? (folder / "precious.wav").string() : link.string());
  }

  // Step by step along a chain: the user's relative link to another user's
  // link in /tmp ends at the latter.
  const fs::path planted = folder / "tmp/planted.wav";
  fs::create_symlink(folder / "precious.wav", planted);
  ASSERT_EQ(::lchown(planted.c_str(), kNobody, 0), 0);
  fs::create_symlink("planted.wav", folder / "tmp/mine.wav");
  EXPECT_EQ(FollowPermittedLinks((folder / "tmp/mine.wav").string()), (folder / "tmp/planted.wav").string());
  // A link that names nothing, and what is no link.
  fs::create_symlink(folder / "nothing.wav", folder / "plain/dangling.wav");
  EXPECT_EQ(FollowPermittedLinks((folder / "plain/dangling.wav").string()), (folder / "plain/dangling.wav").string());
  EXPECT_EQ(FollowPermittedLinks((folder / "precious.wav").string()), (folder / "precious.wav").string());
  EXPECT_EQ(FollowPermittedLinks((folder / "new.wav").string()), (folder / "new.wav").string());
  // A loop ends where it stops.
  fs::create_symlink("b.wav", folder / "plain/a.wav");
  fs::create_symlink("a.wav", folder / "plain/b.wav");
  const std::string looped = FollowPermittedLinks((folder / "plain/a.wav").string());
  EXPECT_TRUE(fs::is_symlink(looped)) << looped;
}

}  // namespace
