// SPDX-License-Identifier: GPL-3.0-or-later
// Where a benchmark keeps its files.
#pragma once

#include <filesystem>
#include <string>

// An empty folder `name` under the benchmark build folder (BENCH_BUILD_DIR)
// or the current one. A benchmark that refuses to print its figure leaves
// it for a look; the next run empties it.
std::filesystem::path FreshBenchFolder(const std::string& name);
