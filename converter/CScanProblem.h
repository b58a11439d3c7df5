// SPDX-License-Identifier: GPL-3.0-or-later
// A place below a source that the scan could not take in whole, for the
// user to be told of it: the scan itself goes on past it. Plain data, any
// thread.
#pragma once

#include <QByteArray>

struct CScanProblem {
  enum class Kind {
    kUnreadableFolder,  // a folder that cannot be listed (no permission, gone, broken off)
    kPathTooLong,       // a name whose full path is more than the system takes
    kNotScanned,        // a source the scan could not start on (no thread to run it)
  };
  QByteArray path;  // the file system's own bytes
  Kind kind = Kind::kUnreadableFolder;
  int error = 0;  // the errno that told it, 0 for none (a path too long is seen before any call)
};
