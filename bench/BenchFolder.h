// SPDX-License-Identifier: GPL-3.0-or-later
// Where a benchmark keeps its files.
#pragma once

#include <filesystem>
#include <string>

// An empty folder `name` in the folder of this run (BENCH_RUN_DIR, which
// bench/run gives each run and removes after it) or the current one. A
// benchmark that refuses to print its figure leaves it for a look.
std::filesystem::path FreshBenchFolder(const std::string& name);
