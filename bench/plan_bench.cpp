// SPDX-License-Identifier: GPL-3.0-or-later
// bench/run plan: PlanBatch over 100,000 sources that share one file name,
// each in a folder of its own, without the tree kept (so that every target
// but the first takes a number) and with existing targets renamed (so that
// each name tried is also looked up on disk), into an empty output folder.
// The same over 10,000 first: the growth between the two tells whether the
// planning is linear (about 10) or not (about 100). Every plan is checked
// to have given each source a target of its own, numbered in turn.
#include "converter/CBatchPlan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 100000;
constexpr double kTargetSeconds = 2.0;

// Seconds PlanBatch took over `count` sources; -1 when its plan is wrong.
double TimePlan(int count, const QByteArray& output) {
  std::vector<CBatchSource> sources;
  sources.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    CBatchSource source;
    source.root = "/music/";
    source.path = "/music/" + QByteArray::number(index) + "/song.flac";
    source.bytes = 1;
    sources.push_back(std::move(source));
  }
  CBatchOptions options;
  options.outputFolder = output;
  options.extension = ".mp3";
  options.existing = CExistingTargets::kRename;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<CBatchJob> jobs = PlanBatch(sources, options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::set<std::string> targets;
  for (const CBatchJob& job : jobs) targets.insert(job.target);
  const std::string last = output.toStdString() + "/song (" + std::to_string(count) + ").mp3";
  if (jobs.size() != static_cast<std::size_t>(count) || targets.size() != jobs.size() ||
      jobs.front().target != output.toStdString() + "/song.mp3" || jobs.back().target != last) {
    std::fprintf(stderr, "plan: the plan of %d sources is wrong (last target %s)\n", count,
                 jobs.empty() ? "none" : jobs.back().target.c_str());
    return -1;
  }
  return seconds;
}

}  // namespace

int main() {
  const char* runs = std::getenv("BENCH_RUN_DIR");
  const std::filesystem::path output = std::filesystem::path(runs ? runs : ".") / "plan-out";
  std::filesystem::create_directories(output);
  const QByteArray folder = QByteArray::fromStdString(output.string());
  const double small = TimePlan(kSmall, folder);
  const double large = small < 0 ? -1 : TimePlan(kLarge, folder);
  if (large < 0) return 1;
  std::printf("%d sources of one name: %.3f s; %d: %.3f s; growth %.1f (linear: 10)\n", kSmall, small, kLarge, large,
              large / small);
  std::printf("plan: %.2f s for %d (target <= %.0f s)\n", large, kLarge, kTargetSeconds);
  return 0;
}
