// SPDX-License-Identifier: GPL-3.0-or-later
// SplitPath: the folder or the name part of a path.
// Pure byte work, any thread: paths are the file system's bytes, and the
// two separators are ASCII, which no byte of a multi-byte UTF-8 character
// is. "/" wins over a backslash when both occur, so the Linux paths of the
// job rows split the same way Windows paths would.
#pragma once

#include <QByteArray>

enum class PathPart { Folder, Name };

// The folder part ends with the separator; the name part is what follows it.
// Without a separator the first byte is taken as the split point, so a bare
// name "abc" splits into "a" and "bc", as the window has always done.
QByteArray SplitPath(const QByteArray& path, PathPart part);
