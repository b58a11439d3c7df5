// SPDX-License-Identifier: GPL-3.0-or-later
// SplitPath: the folder or the name part of a path.
// Pure byte work, any thread: paths are the file system's bytes, and "/",
// the one separator, is ASCII, which no byte of a multi-byte UTF-8
// character is. A backslash is a byte of a name like any other.
#pragma once

#include <QByteArray>

enum class PathPart { Folder, Name };

// The folder part ends with the last "/" (it is empty for a bare name, which
// is in the current folder); the name part is what follows it, all of a
// bare name.
QByteArray SplitPath(const QByteArray& path, PathPart part);
