// SPDX-License-Identifier: GPL-3.0-or-later
// Whether two paths name one file. Any thread; reads the file system.
#pragma once

#include <string>

// True when the two paths name one file: the same file (device and inode)
// when both exist, else equal once `.`, `..` and links are resolved.
bool IsSameFile(const std::string& first, const std::string& second);
