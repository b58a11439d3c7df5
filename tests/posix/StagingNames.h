// SPDX-License-Identifier: GPL-3.0-or-later
// The names of CUnnamedFile's stagings in the tests' names and messages.
#pragma once

#include "platform/posix/CUnnamedFile.h"

#include <ostream>

inline const char* NameOf(CUnnamedFile::Staging staging) {
  return staging == CUnnamedFile::Staging::hiddenName ? "HiddenName" : "Unnamed";
}
inline void PrintTo(CUnnamedFile::Staging staging, std::ostream* out) { *out << NameOf(staging); }
