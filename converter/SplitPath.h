// SplitPath: the folder or the name part of a path.
// Pure text work, any thread. "/" wins over a backslash when both occur, so
// the Linux paths of the job rows split the same way Windows paths would.
#pragma once

#include <QString>

enum class PathPart { Folder, Name };

// The folder part ends with the separator; the name part is what follows it.
// Without a separator the first character is taken as the split point, so a
// bare name "abc" splits into "a" and "bc", as the window has always done.
QString SplitPath(const QString& path, PathPart part);
