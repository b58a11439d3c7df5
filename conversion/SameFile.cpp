// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/SameFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

// Compares two files by identity when both can be examined, which also matches hard links, and by
// resolved path otherwise.
bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  if (stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0)
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  std::error_code error;
  // Resolves the part that exists and normalises the rest, so a target not yet written still
  // compares.
  std::filesystem::path firstPath = std::filesystem::weakly_canonical(first, error);
  if (error) return first == second;
  std::filesystem::path secondPath = std::filesystem::weakly_canonical(second, error);
  if (error) return first == second;
  return firstPath == secondPath;
}
