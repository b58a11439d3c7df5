// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/SplitPath.h"

QByteArray SplitPath(const QByteArray& path, PathPart part) {
  if (path.isEmpty()) return QByteArray();
  qsizetype last = 0;  // no separator: split after the first byte
  if (path.contains('/'))
    last = path.lastIndexOf('/');
  else if (path.contains('\\'))
    last = path.lastIndexOf('\\');
  return part == PathPart::Folder ? path.left(last + 1) : path.mid(last + 1);
}
