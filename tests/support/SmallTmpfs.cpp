// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SmallTmpfs.h"

#include <sys/mount.h>

// Mounts a tmpfs over a temporary folder. The destructor's body runs before m_folder is destroyed,
// so the mount is detached before the folder is removed, even while a file on it is open.
SmallTmpfs::SmallTmpfs(std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  m_mounted = ::mount("tmpfs", m_folder.Root().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
  if (m_mounted) ::umount2(m_folder.Root().c_str(), MNT_DETACH);
}
