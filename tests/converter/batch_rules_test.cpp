// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's own rules, without a front end: CConversionBatch over the
// scripted engine's workers (job order, the one retry, skipped jobs, the
// folders a kept tree needs, a stop, the report and the end notice) and
// CBatchPlan's targets (numbered names, kept trees, existing targets).
#include "converter/CBatchPlan.h"
#include "converter/CConversionBatch.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr auto kNone = ConversionFailure::kNone;
constexpr auto kOther = ConversionFailure::kOther;
constexpr auto kStopped = ConversionFailure::kStopped;

// A job's last state as the reports told it.
struct Seen {
  CJobState state = CJobState::kWaiting;
  ConversionFailure failure = kNone;
  int percent = -1;

  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "{state " << static_cast<int>(seen.state) << ", failure " << static_cast<int>(seen.failure)
             << ", percent " << seen.percent << "}";
}

Seen Final(CJobState state, ConversionFailure failure = kNone) { return {state, failure, -1}; }

// One batch over the scripted engine, with its end notice and every report
// it gave folded into each job's last state.
class CWatchedBatch {
 public:
  CWatchedBatch(CScriptedEngine& engine, std::vector<CBatchJob> jobs, int workers,
                ConversionOutput output = {"flac", "level 3"}, const ThreadStarter& start = StartThread)
      : m_seen(jobs.size()),
        m_batch(
            std::move(jobs), std::move(output), workers, [&engine] { return engine.CreateWorker(); },
            [this] { Ended(); }, start) {}

  CConversionBatch& Batch() { return m_batch; }
  // Reads one report and folds it in.
  CBatchReport Report() {
    CBatchReport report = m_batch.Report();
    for (const CJobProgress& change : report.changed) {
      m_seen.at(static_cast<std::size_t>(change.job)) = {change.state, change.failure, change.percent};
      m_targets[change.job] = change.target;
    }
    return report;
  }
  // The target the reports last told for job `index`.
  std::string LastTarget(int index) const { return m_targets.count(index) ? m_targets.at(index) : std::string(); }
  // Reports until `done` holds for one; that report.
  std::optional<CBatchReport> ReportUntil(const std::function<bool(const CBatchReport&)>& done) {
    std::optional<CBatchReport> last;
    const bool held = RunEventsUntil([&] {
      last = Report();
      return done(*last);
    });
    return held ? last : std::nullopt;
  }
  // Waits for the end notice, then gives the last report.
  CBatchReport RunToEnd() {
    {
      std::unique_lock lock(m_lock);
      EXPECT_TRUE(m_endedChanged.wait_for(lock, std::chrono::seconds(20), [&] { return m_ended > 0; }))
          << "the batch did not end";
    }
    return Report();
  }
  const std::vector<Seen>& States() const { return m_seen; }
  int EndNotices() const {
    std::lock_guard guard(m_lock);
    return m_ended;
  }
  bool EndedOnThisThread() const {
    std::lock_guard guard(m_lock);
    return m_endedOn == std::this_thread::get_id();
  }

 private:
  void Ended() {
    std::lock_guard guard(m_lock);
    ++m_ended;
    m_endedOn = std::this_thread::get_id();
    m_endedChanged.notify_all();
  }

  std::vector<Seen> m_seen;  // the test's thread's
  std::map<int, std::string> m_targets;
  mutable std::mutex m_lock;
  std::condition_variable m_endedChanged;
  int m_ended = 0;
  std::thread::id m_endedOn;
  CConversionBatch m_batch;  // last: its workers may call Ended until it is gone
};

CBatchJob Job(const std::string& name, std::int64_t weight = 1, bool skip = false) {
  CBatchJob job;
  job.source = "/music/" + name;
  job.target = "/out/" + name + ".mp3";
  job.weight = weight;
  job.skip = skip;
  return job;
}

class ConversionBatchTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  CScriptedEngine m_engine;
};

// Jobs start in their order, each failed one is tried once more at once and
// then fails with its second fault, a skipped one is never converted.
TEST_F(ConversionBatchTest, OrderRetryAndSkipAsATable) {
  struct Case {
    const char* what;
    std::map<std::string, int> failures;
    std::map<std::string, std::vector<ConversionFailure>> reasons;
    std::vector<std::string> converted;  // in call order, on one worker
    std::vector<Seen> seen;              // a, b, c, d (skipped)
    int convertedCount, failedCount;
  };
  const Seen ok = Final(CJobState::kConverted);
  const Seen skipped = Final(CJobState::kSkipped);
  const Case cases[] = {
      {"no failures", {}, {}, {"a", "b", "c"}, {ok, ok, ok, skipped}, 3, 0},
      {"b fails once", {{"b", 1}}, {}, {"a", "b", "b", "c"}, {ok, ok, ok, skipped}, 3, 0},
      {"b fails twice, with the second fault",
       {{"b", 2}},
       {{"b", {ConversionFailure::kSourceChanged, ConversionFailure::kDiskFull}}},
       {"a", "b", "b", "c"},
       {ok, Final(CJobState::kFailed, ConversionFailure::kDiskFull), ok, skipped},
       2,
       1},
      {"every one fails",
       {{"a", -1}, {"b", -1}, {"c", -1}, {"d", -1}},
       {{"c", {ConversionFailure::kNotMediaFile}}},
       {"a", "a", "b", "b", "c", "c"},
       {Final(CJobState::kFailed, kOther), Final(CJobState::kFailed, kOther),
        Final(CJobState::kFailed, ConversionFailure::kNotMediaFile), skipped},
       0,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScriptedEngine engine;
    engine.SetFailures(c.failures);
    for (const auto& [name, reasons] : c.reasons) engine.SetFailureReasons(name, reasons);
    CWatchedBatch batch(engine, {Job("a"), Job("b"), Job("c"), Job("d", 1, true)}, 1);
    const CBatchReport report = batch.RunToEnd();
    EXPECT_TRUE(report.finished);
    EXPECT_EQ(engine.ConvertedNames(), c.converted);
    EXPECT_EQ(batch.States(), c.seen);
    EXPECT_EQ(report.converted, c.convertedCount);
    EXPECT_EQ(report.failed, c.failedCount);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(report.total, 4);
    EXPECT_EQ(report.lastStarted, 2);
    EXPECT_DOUBLE_EQ(report.share, 1.0);
    EXPECT_EQ(report.remaining.count(), 0);
    EXPECT_FALSE(report.stopped);
    for (const auto& call : engine.Converts()) {
      EXPECT_EQ(call.output.type, "flac");
      EXPECT_EQ(call.output.setting, "level 3");
      EXPECT_EQ(call.target, "/out/" + fs::path(call.source).filename().string() + ".mp3");
    }
    EXPECT_EQ(engine.WorkersMade(), 1);
    EXPECT_EQ(batch.EndNotices(), 1);
    EXPECT_FALSE(batch.EndedOnThisThread()) << "the last worker tells the end";
  }
}

// No more workers than jobs to convert; none at all, and no notice, when
// every job is skipped, planned to fail, or there is none.
TEST_F(ConversionBatchTest, ABatchWithNothingToConvertHasEndedWhenItIsMade) {
  CBatchJob refused = Job("c", 3);
  refused.failure = ConversionFailure::kTargetIsSource;
  const std::vector<CBatchJob> batches[] = {{}, {Job("a", 5, true), Job("b", 7, true)}, {Job("a", 5, true), refused}};
  for (const std::vector<CBatchJob>& jobs : batches) {
    CScriptedEngine engine;
    CWatchedBatch batch(engine, jobs, 4);
    const CBatchReport report = batch.Report();
    EXPECT_TRUE(report.finished);
    const int refusedJobs = static_cast<int>(
        std::count_if(jobs.begin(), jobs.end(), [](const CBatchJob& job) { return job.failure != kNone; }));
    EXPECT_EQ(report.failed, refusedJobs);
    EXPECT_EQ(report.skipped, static_cast<int>(jobs.size()) - refusedJobs);
    if (refusedJobs > 0) {
      EXPECT_EQ(batch.States().back(), Final(CJobState::kFailed, ConversionFailure::kTargetIsSource));
    }
    EXPECT_EQ(report.changed.size(), jobs.size()) << "the first report tells every skipped job";
    EXPECT_DOUBLE_EQ(report.share, 1.0);
    EXPECT_EQ(engine.WorkersMade(), 0);
    EXPECT_TRUE(batch.Report().changed.empty()) << "nothing changed since";
    EXPECT_EQ(batch.EndNotices(), 0);
  }
  CWatchedBatch two(m_engine, {Job("a"), refused, Job("b")}, 8);
  two.RunToEnd();
  EXPECT_EQ(m_engine.WorkersMade(), 2);
  // Two workers: the calls come in either order.
  std::vector<std::string> converted = m_engine.ConvertedNames();
  std::sort(converted.begin(), converted.end());
  EXPECT_EQ(converted, (std::vector<std::string>{"a", "b"})) << "a refused job is never converted";
  EXPECT_EQ(two.States()[1], Final(CJobState::kFailed, ConversionFailure::kTargetIsSource));
}

// A file that takes a job's target name while it converts: overwriting
// replaces it, skipping keeps it and skips the job, renaming keeps it and
// converts again under the first " (n)" free at that moment, past what is
// on disk and what the batch's other jobs have, and tells the new target.
TEST_F(ConversionBatchTest, WhatTakesATargetsNameMeanwhileIsReplacedOnlyWhenOverwriting) {
  TemporaryFolder folder;
  const std::string out = folder.Path("out");
  fs::create_directories(out);
  struct Case {
    const char* what;
    CTakenTarget taken;
    std::vector<std::string> onDisk;  // besides what comes meanwhile
    TargetCommit commit;
    std::vector<std::string> targets;  // of each call, below out/
    Seen seen;
    const char* reported;  // the target the last report tells
  };
  const Seen converted = Final(CJobState::kConverted);
  const Case cases[] = {
      {"overwrite", CTakenTarget::kReplace, {}, TargetCommit::kReplace, {"a.mp3"}, converted, "a.mp3"},
      {"skip", CTakenTarget::kSkip, {}, TargetCommit::kNew, {"a.mp3"}, Final(CJobState::kSkipped), "a.mp3"},
      {"rename", CTakenTarget::kRenumber, {}, TargetCommit::kNew, {"a.mp3", "a (3).mp3"}, converted, "a (3).mp3"},
      {"rename past a name on disk",
       CTakenTarget::kRenumber,
       {"a (3).mp3"},
       TargetCommit::kNew,
       {"a.mp3", "a (4).mp3"},
       converted,
       "a (4).mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveContents(out);
    for (const std::string& name : c.onDisk) MakeFile(fs::path(out) / name);
    CBatchJob job = Job("a");
    job.target = out + "/a.mp3";
    job.taken = c.taken;
    job.plainTarget = job.target;
    job.extension = ".mp3";
    CBatchJob other = Job("b");  // holds "a (2).mp3" in the batch
    other.target = out + "/a (2).mp3";
    other.taken = c.taken;
    CScriptedEngine engine;
    engine.Hold({"a"});
    CWatchedBatch batch(engine, {job, other}, 1);
    ASSERT_TRUE(RunEventsUntil([&] { return !engine.Converts().empty(); }));
    MakeFile(fs::path(out) / "a.mp3");  // came meanwhile
    engine.Release("a");
    batch.RunToEnd();
    std::vector<std::string> targets;
    for (const auto& call : engine.Converts()) {
      if (fs::path(call.source).filename() != "a") continue;
      targets.push_back(fs::path(call.target).filename().string());
      EXPECT_EQ(call.commit, c.commit);
    }
    EXPECT_EQ(targets, c.targets);
    EXPECT_EQ(batch.States()[0], c.seen);
    EXPECT_EQ(batch.LastTarget(0), out + "/" + c.reported);
  }
}

// A system that gives fewer threads than the batch asks for (its limit of
// tasks or of address space) leaves the batch to go on with those it gave;
// one that gives none fails each job to convert, with that reason, and the
// batch has ended when it is made.
TEST_F(ConversionBatchTest, GoesOnWithTheThreadsTheSystemGivesAndFailsWithNone) {
  struct Case {
    int given;  // threads the system gives
    int workers;
  };
  const Case cases[] = {{4, 3}, {2, 2}, {1, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    int asked = 0;
    const ThreadStarter start = [&](std::function<void()> run) {
      if (asked++ >= c.given) throw std::system_error(EAGAIN, std::generic_category(), "pthread_create");
      return StartThread(std::move(run));
    };
    CBatchJob refused = Job("e");
    refused.failure = ConversionFailure::kTargetIsSource;
    CScriptedEngine engine;
    std::optional<CWatchedBatch> batch;
    batch.emplace(engine, std::vector<CBatchJob>{Job("a"), Job("b"), Job("c"), Job("d", 1, true), refused}, 8,
                  ConversionOutput{"flac", "level 3"}, start);
    const CBatchReport report = c.given > 0 ? batch->RunToEnd() : batch->Report();
    EXPECT_TRUE(report.finished);
    EXPECT_EQ(engine.WorkersMade(), c.workers);
    const Seen noWorker = Final(CJobState::kFailed, ConversionFailure::kNoWorker);
    const Seen converted = Final(CJobState::kConverted);
    const Seen first = c.given > 0 ? converted : noWorker;
    EXPECT_EQ(batch->States(), (std::vector<Seen>{first, first, first, Final(CJobState::kSkipped),
                                                  Final(CJobState::kFailed, ConversionFailure::kTargetIsSource)}));
    EXPECT_EQ(report.failed, c.given > 0 ? 1 : 4);
    EXPECT_EQ(batch->EndNotices(), c.given > 0 ? 1 : 0);
    batch.reset();
  }
}

// The report weighs each job by its size and tells a running job's percent;
// a change is told once.
TEST_F(ConversionBatchTest, TheReportWeighsJobsAndTellsEachChangeOnce) {
  m_engine.Hold({"a"});
  CWatchedBatch batch(m_engine, {Job("a", 3000), Job("b", 1000)}, 1);
  ASSERT_TRUE(batch.ReportUntil([](const CBatchReport& report) { return report.lastStarted == 0; }));
  EXPECT_EQ(batch.States()[0], (Seen{CJobState::kConverting, kNone, -1}));
  EXPECT_EQ(batch.Report().changed.size(), 0u);
  m_engine.SetProgress("a", 0.5);
  const std::optional<CBatchReport> half =
      batch.ReportUntil([](const CBatchReport& report) { return !report.changed.empty(); });
  ASSERT_TRUE(half);
  ASSERT_EQ(half->changed.size(), 1u);
  EXPECT_EQ(half->changed[0].percent, 50);
  EXPECT_DOUBLE_EQ(half->share, 0.5 * 0.75);
  EXPECT_GE(half->remaining.count(), 0) << "told once some work is done";
  m_engine.Release("a");
  const CBatchReport end = batch.RunToEnd();
  EXPECT_EQ(batch.States(), (std::vector<Seen>{Final(CJobState::kConverted), Final(CJobState::kConverted)}));
  EXPECT_DOUBLE_EQ(end.share, 1.0);
}

// A stop ends every running conversion at once and starts no more: the jobs
// it ended wait again with kStopped, a stop not being a failure; those that
// never started wait as they were.
TEST_F(ConversionBatchTest, AStopSendsTheRunningJobsBackToWaiting) {
  m_engine.Hold({"b", "c", "d", "e"});
  CWatchedBatch batch(m_engine, {Job("a"), Job("b"), Job("c"), Job("d"), Job("e")}, 2);
  ASSERT_TRUE(batch.ReportUntil([](const CBatchReport& report) { return report.converted == 1; }));
  ASSERT_TRUE(RunEventsUntil([&] { return m_engine.Converts().size() == 3; }));
  batch.Batch().Stop();
  const CBatchReport report = batch.RunToEnd();
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(report.converted, 1);
  EXPECT_EQ(report.failed, 0);
  EXPECT_EQ(batch.States(), (std::vector<Seen>{Final(CJobState::kConverted), Final(CJobState::kWaiting, kStopped),
                                               Final(CJobState::kWaiting, kStopped), Final(CJobState::kWaiting),
                                               Final(CJobState::kWaiting)}));
  EXPECT_EQ(m_engine.Stopped(), 2);
  EXPECT_EQ(m_engine.Converts().size(), 3u) << "no retry, no new start";
}

CBatchJob AlbumJob(const std::string& name, int album) {
  CBatchJob job = Job(name);
  job.album = album;
  return job;
}

const ConversionOutput kMeasured{"flac", "level 5", true};

// An album's gain is written once its last job has ended, into its
// converted targets with what their conversions measured; until then its
// converted jobs are still converting, at 100 %, and a failed one is left
// out. A target that cannot take the gain fails with its reason.
TEST_F(ConversionBatchTest, AnAlbumsGainIsWrittenOnceItsLastJobHasEnded) {
  m_engine.Hold({"a3"});
  m_engine.SetFailures({{"a2", -1}});
  m_engine.SetFailureReasons("a2", {ConversionFailure::kSourceEndedEarly});
  m_engine.SetAlbumGainFailure("b1.mp3", ConversionFailure::kDiskFull);
  CWatchedBatch batch(m_engine,
                      {AlbumJob("a1", 0), AlbumJob("a2", 0), AlbumJob("b1", 1), AlbumJob("b2", 1), AlbumJob("a3", 0)},
                      2, kMeasured);
  // Album b has ended; album a waits for a3.
  ASSERT_TRUE(batch.ReportUntil([&](const CBatchReport& report) {
    return report.failed == 2 && report.converted == 1 && batch.States()[0].percent == 100;
  }));
  EXPECT_EQ(batch.States()[0], (Seen{CJobState::kConverting, kNone, 100}));
  EXPECT_EQ(batch.States()[1], Final(CJobState::kFailed, ConversionFailure::kSourceEndedEarly));
  EXPECT_EQ(batch.States()[2], Final(CJobState::kFailed, ConversionFailure::kDiskFull));
  EXPECT_EQ(batch.States()[3], Final(CJobState::kConverted));
  ASSERT_EQ(m_engine.AlbumGains().size(), 1u);
  m_engine.Release("a3");
  batch.RunToEnd();
  EXPECT_EQ(batch.States()[0], Final(CJobState::kConverted));
  EXPECT_EQ(batch.States()[4], Final(CJobState::kConverted));
  const std::vector<CScriptedEngine::AlbumCall> albums = m_engine.AlbumGains();
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_EQ(albums[0].targets, (std::vector<std::string>{"/out/b1.mp3", "/out/b2.mp3"}));
  EXPECT_EQ(albums[0].measured, (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(albums[1].targets, (std::vector<std::string>{"/out/a1.mp3", "/out/a3.mp3"}));
  EXPECT_EQ(albums[1].measured, (std::vector<std::string>{"a1", "a3"}));
  for (const auto& call : m_engine.Converts()) EXPECT_TRUE(call.output.replayGain);
}

// An album a stop leaves unfinished gets no gain: its converted jobs wait
// again, stopped, with the ones the stop ended.
TEST_F(ConversionBatchTest, AStopLeavesAnUnfinishedAlbumWithoutItsGain) {
  m_engine.Hold({"a2"});
  CWatchedBatch batch(m_engine, {AlbumJob("a1", 0), AlbumJob("a2", 0), Job("c")}, 2, kMeasured);
  ASSERT_TRUE(batch.ReportUntil([](const CBatchReport& report) { return report.converted == 1; }));
  EXPECT_EQ(batch.States()[0], (Seen{CJobState::kConverting, kNone, 100}));
  batch.Batch().Stop();
  const CBatchReport report = batch.RunToEnd();
  EXPECT_TRUE(report.stopped);
  EXPECT_EQ(batch.States(), (std::vector<Seen>{Final(CJobState::kWaiting, kStopped),
                                               Final(CJobState::kWaiting, kStopped), Final(CJobState::kConverted)}));
  EXPECT_TRUE(m_engine.AlbumGains().empty());
}

// The folders of a kept tree are made below the output folder before the
// conversion; when they cannot be, the job fails without one.
TEST_F(ConversionBatchTest, AJobWhoseFoldersCannotBeMadeFailsWithoutAConversion) {
  QTemporaryDir dir;
  const fs::path root(dir.path().toStdString());
  fs::create_directories(root / "out");
  MakeFile(root / "out/taken");  // a file where a folder must go
  CBatchJob placed = Job("a");
  placed.outputFolder = (root / "out").string();
  placed.subfolders = "x/y";
  CBatchJob blocked = Job("b");
  blocked.outputFolder = (root / "out").string();
  blocked.subfolders = "taken/z";
  CBatchJob gone = Job("c");
  gone.outputFolder = (root / "missing").string();
  gone.subfolders = "x";
  CWatchedBatch batch(m_engine, {placed, blocked, gone}, 1);
  batch.RunToEnd();
  const Seen unwritable = Final(CJobState::kFailed, ConversionFailure::kOutputFolderNotWritable);
  EXPECT_EQ(batch.States(), (std::vector<Seen>{Final(CJobState::kConverted), unwritable, unwritable}));
  EXPECT_EQ(m_engine.ConvertedNames(), std::vector<std::string>{"a"});
  EXPECT_TRUE(fs::is_directory(root / "out/x/y"));
  EXPECT_FALSE(fs::exists(root / "missing")) << "the output folder is never made again";
}

// CBatchPlan: what each source's job converts into.
class BatchPlanTest : public ::testing::Test {
 protected:
  QByteArray Rooted(const std::string& relative) const {
    return QByteArray::fromStdString((Root() / relative).string());
  }
  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  CBatchSource Source(const std::string& path, const std::string& root = "src/", std::int64_t bytes = 10) const {
    return {Rooted("src/" + path), Rooted(root), bytes, CFileIdentity::Of(Rooted("src/" + path))};
  }

  QTemporaryDir m_dir;
};

TEST_F(BatchPlanTest, TargetsFoldersAndExistingTargetsAsATable) {
  const auto now = fs::file_time_type::clock::now();
  for (const char* file : {"src/one/song.wav", "src/two/song.wav", "src/two/deep/tune.flac", "src/top.mp3"}) {
    MakeFile(Root() / file);
    fs::last_write_time(Root() / file, now - std::chrono::hours(1));
  }
  // Targets of an earlier run: one newer than its source, one older, and a
  // folder where a target would go.
  MakeFile(Root() / "out/song.mp3");
  fs::last_write_time(Root() / "out/song.mp3", now);
  MakeFile(Root() / "out/top.mp3");
  fs::last_write_time(Root() / "out/top.mp3", now - std::chrono::hours(2));
  fs::create_directories(Root() / "out/tune.mp3");
  const std::vector<CBatchSource> sources = {Source("one/song.wav"), Source("two/song.wav"),
                                             Source("two/deep/tune.flac"), Source("top.mp3")};

  struct Case {
    const char* what;
    bool keepTree;
    CExistingTargets existing;
    std::vector<std::string> targets;     // below out/, by job
    std::vector<std::string> subfolders;  // by job
    std::vector<bool> skip;
  };
  const Case cases[] = {
      {"flat, overwrite",
       false,
       CExistingTargets::kOverwrite,
       {"song.mp3", "song (2).mp3", "tune.mp3", "top.mp3"},
       {"", "", "", ""},
       {false, false, false, false}},
      {"flat, skip: only a newer file is kept",
       false,
       CExistingTargets::kSkip,
       {"song.mp3", "song (2).mp3", "tune.mp3", "top.mp3"},
       {"", "", "", ""},
       {true, false, false, false}},
      {"flat, rename past what exists",
       false,
       CExistingTargets::kRename,
       {"song (2).mp3", "song (3).mp3", "tune (2).mp3", "top (2).mp3"},
       {"", "", "", ""},
       {false, false, false, false}},
      {"tree, overwrite",
       true,
       CExistingTargets::kOverwrite,
       {"one/song.mp3", "two/song.mp3", "two/deep/tune.mp3", "top.mp3"},
       {"one", "two", "two/deep", ""},
       {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBatchOptions options;
    options.outputFolder = Rooted("out");
    options.extension = ".mp3";
    options.keepTree = c.keepTree;
    options.existing = c.existing;
    const std::vector<CBatchJob> jobs = PlanBatch(sources, options);
    ASSERT_EQ(jobs.size(), sources.size());
    for (std::size_t index = 0; index < jobs.size(); ++index) {
      SCOPED_TRACE(index);
      EXPECT_EQ(jobs[index].source, sources[index].path.toStdString());
      EXPECT_EQ(jobs[index].target, (Root() / "out" / c.targets[index]).string());
      EXPECT_EQ(jobs[index].subfolders, c.subfolders[index]);
      EXPECT_EQ(jobs[index].outputFolder, c.subfolders[index].empty() ? "" : Rooted("out").toStdString());
      EXPECT_EQ(jobs[index].skip, c.skip[index]);
      EXPECT_EQ(jobs[index].weight, 10);
    }
  }
}

// No target takes the place of a file the batch reads, however the output
// folder is spelled: song.flac's target would be the source song.mp3 (which
// then goes on to "song (2).mp3", the name being claimed), and gone.mp3's
// its own name, which it keeps though it was removed after the scan.
// Renaming takes names past all of them instead.
TEST_F(BatchPlanTest, NoTargetReplacesASourceWhateverThePathSpellingAsATable) {
  for (const char* file : {"src/song.flac", "src/song.mp3", "src/tune.flac", "src/gone.mp3", "src/gone.wav"})
    MakeFile(Root() / file);
  fs::create_directories(Root() / "src/sub");
  fs::create_directory_symlink(Root() / "src", Root() / "alias");
  const std::vector<CBatchSource> sources = {Source("song.flac"), Source("song.mp3"), Source("tune.flac"),
                                             Source("gone.mp3"), Source("gone.wav")};
  fs::remove(Root() / "src/gone.mp3");  // listed, then removed: gone.wav's target has its name
  const auto kIsSource = ConversionFailure::kTargetIsSource;
  struct Case {
    std::string output;  // below the test's folder
    CExistingTargets existing;
    std::vector<ConversionFailure> failures;  // by job
    std::vector<std::string> targets;         // names in the output folder, by job
  };
  const std::vector<std::string> plain = {"song.mp3", "song (2).mp3", "tune.mp3", "gone.mp3", "gone (2).mp3"};
  const std::vector<ConversionFailure> refused = {kIsSource, kNone, kNone, kIsSource, kNone};
  const Case cases[] = {
      {"src", CExistingTargets::kOverwrite, refused, plain},
      {"src/", CExistingTargets::kOverwrite, refused, plain},
      {"src//.", CExistingTargets::kOverwrite, refused, plain},
      {"src/sub/..", CExistingTargets::kOverwrite, refused, plain},
      {"alias", CExistingTargets::kOverwrite, refused, plain},
      {"src", CExistingTargets::kSkip, refused, plain},
      {"alias",
       CExistingTargets::kRename,
       {kNone, kNone, kNone, kNone, kNone},
       {"song (2).mp3", "song (3).mp3", "tune.mp3", "gone (2).mp3", "gone (3).mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " " + ExistingTargetsName(c.existing));
    CBatchOptions options;
    options.outputFolder = Rooted(c.output);
    options.extension = ".mp3";
    options.existing = c.existing;
    const std::vector<CBatchJob> jobs = PlanBatch(sources, options);
    ASSERT_EQ(jobs.size(), sources.size());
    for (std::size_t index = 0; index < jobs.size(); ++index) {
      SCOPED_TRACE(jobs[index].source);
      EXPECT_EQ(jobs[index].failure, c.failures[index]);
      EXPECT_EQ(fs::path(jobs[index].target).filename().string(), c.targets[index]);
      EXPECT_FALSE(jobs[index].skip);
    }
  }
}

// A source listed from below the output folder (scanned before that folder
// was chosen) is an earlier batch's target: it is kept, not converted again.
TEST_F(BatchPlanTest, ASourceBelowTheOutputFolderIsAnEarlierTargetAndKept) {
  for (const char* file : {"src/a.flac", "src/out/a.mp3", "src/out/deep/b.mp3"}) MakeFile(Root() / file);
  const std::vector<CBatchSource> sources = {Source("a.flac"), Source("out/a.mp3"), Source("out/deep/b.mp3")};
  for (const bool keepTree : {false, true}) {
    SCOPED_TRACE(keepTree);
    CBatchOptions options;
    options.outputFolder = Rooted("src/out/");
    options.extension = ".mp3";
    options.keepTree = keepTree;
    const std::vector<CBatchJob> jobs = PlanBatch(sources, options);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_FALSE(jobs[0].skip);
    EXPECT_TRUE(jobs[1].skip);
    EXPECT_TRUE(jobs[2].skip);
  }
  // The output folder itself may be what was scanned: its files are read.
  CBatchOptions same;
  same.outputFolder = Rooted("src/out");
  same.extension = ".wav";
  const std::vector<CBatchJob> own = PlanBatch({Source("out/a.mp3", "src/out/")}, same);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_FALSE(own[0].skip);
  EXPECT_EQ(own[0].failure, kNone);
}

// A source outside the root it names, a root itself, a size that could not
// be read: flat targets, and the job still weighs something.
TEST_F(BatchPlanTest, SourcesAtTheRootOrOutsideItGoStraightIntoTheOutputFolder) {
  CBatchOptions options;
  options.outputFolder = "/out";
  options.keepTree = true;
  const std::vector<CBatchJob> jobs = PlanBatch(
      {{"/music/a.wav", "/music/", 5, {}}, {"/elsewhere/b.wav", "/music/", -1, {}}, {"/music/sub/c", "", 0, {}}},
      options);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].target, "/out/a");  // no extension chosen
  EXPECT_EQ(jobs[1].target, "/out/b");
  EXPECT_EQ(jobs[2].target, "/out/");  // a name of four characters or fewer leaves no base
  for (const CBatchJob& job : jobs) EXPECT_TRUE(job.subfolders.empty()) << job.source;
  EXPECT_EQ(jobs[1].weight, -1) << "the batch counts it as 1";
}

}  // namespace
