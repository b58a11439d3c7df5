// SPDX-License-Identifier: GPL-3.0-or-later
// Where a save of this system writes, for the name its caller gave: an
// existing device or pipe is written in place (renaming over it would put a
// plain file in its stead), and through a link the file it names is the one
// replaced, where the kernel's protected-symlinks rule would follow that
// link (FollowPermittedLinks): a link another user planted in a sticky
// shared folder such as /tmp is itself replaced, and the file it names is
// never touched. Blocks on the file system; any thread.
#pragma once

#include <sys/types.h>

#include <string>

struct SaveTarget {
  std::string path;      // the file the save puts in place (or writes, in place)
  bool inPlace = false;  // an existing device or pipe
  // The permissions the saved file gets: those of the regular file that is
  // there, or those of a new file (0666 less the umask).
  mode_t mode = 0;
};

SaveTarget ResolveSaveTarget(const std::string& fileName);
