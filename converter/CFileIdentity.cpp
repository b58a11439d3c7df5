// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CFileIdentity.h"

#include <sys/stat.h>

namespace {

// Turns a stat lookup, by path or by open descriptor, into a device and inode pair; a failed call
// gives the all-zero pair, which Known() reports as unknown.
CFileIdentity FromStat(const struct stat& info) { return {info.st_dev, info.st_ino}; }

}  // namespace

CFileIdentity CFileIdentity::Of(const QByteArray& path) {
  struct stat info {};
  return ::stat(path.constData(), &info) == 0 ? FromStat(info) : CFileIdentity();
}

CFileIdentity CFileIdentity::OfDescriptor(int descriptor) {
  struct stat info {};
  return ::fstat(descriptor, &info) == 0 ? FromStat(info) : CFileIdentity();
}
