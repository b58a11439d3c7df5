// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchFolder.h"

#include <cstdlib>

// Deletes whatever an earlier call left under the same name, then creates the folder with missing
// parents; filesystem errors throw.
std::filesystem::path FreshBenchFolder(const std::string& name) {
  const char* runDir = std::getenv("BENCH_RUN_DIR");
  const std::filesystem::path folder = std::filesystem::path(runDir != nullptr ? runDir : ".") / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}
