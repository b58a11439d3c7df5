// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/SplitPath.h"

QByteArray SplitPath(const QByteArray& path, PathPart part) {
  // No separator: all of it is the name, in the current folder.
  const qsizetype cut = path.lastIndexOf('/') + 1;
  return part == PathPart::Folder ? path.left(cut) : path.mid(cut);
}
