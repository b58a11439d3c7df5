// SPDX-License-Identifier: GPL-3.0-or-later
// Which file a path names, whatever its spelling: its device and inode
// number. Two paths name one file exactly when their identities are equal,
// through links, "..", "//" or a mount seen twice. Plain data, any thread;
// Of blocks on the file system.
#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <cstddef>
#include <functional>

struct CFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  // Of the file `path` names, through links; unknown (Known() false) when
  // there is none or it cannot be looked up.
  static CFileIdentity Of(const QByteArray& path);
  // Of the file open at `descriptor`.
  static CFileIdentity OfDescriptor(int descriptor);

  // No file has inode 0.
  bool Known() const { return inode != 0; }
  bool operator==(const CFileIdentity&) const = default;
};

template <>
struct std::hash<CFileIdentity> {
  std::size_t operator()(const CFileIdentity& identity) const noexcept {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(identity.inode)) ^
           (std::hash<unsigned long long>()(static_cast<unsigned long long>(identity.device)) << 1);
  }
};
