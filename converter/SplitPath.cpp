#include "converter/SplitPath.h"

QString SplitPath(const QString& path, PathPart part) {
  if (path.isEmpty())
    return QString();
  qsizetype last = 0;  // no separator: split after the first character
  if (path.contains(u'/'))
    last = path.lastIndexOf(u'/');
  else if (path.contains(u'\\'))
    last = path.lastIndexOf(u'\\');
  return part == PathPart::Folder ? path.left(last + 1) : path.mid(last + 1);
}
