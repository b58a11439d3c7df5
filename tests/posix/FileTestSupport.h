// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the unnamed and the replacement file share: the names
// of CUnnamedFile's stagings in the tests' names and messages, and a file's
// whole content.
#pragma once

#include "platform/posix/CUnnamedFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

inline const char* NameOf(CUnnamedFile::Staging staging) {
  return staging == CUnnamedFile::Staging::hiddenName ? "HiddenName" : "Unnamed";
}
inline void PrintTo(CUnnamedFile::Staging staging, std::ostream* out) { *out << NameOf(staging); }

// Empty for a file that cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
