// SPDX-License-Identifier: GPL-3.0-or-later
// The batch session without a window, over the scripted engine, heard by
// recording trackers: the scan's rows in their order and each file once,
// the batch's jobs, states and reasons as a table, the order of what the
// trackers hear, what is refused while a scan or a batch runs, and stops.
#include "converter/CBatchSession.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Everything one tracker heard, as lines and as state.
class CRecordingTracker final : public CBatchTracker {
 public:
  std::vector<std::string> events;  // "cleared", "rows 0+3", "scan ended", "started 3", "finished"...
  std::vector<std::string> rows;    // the sources' paths, as listed
  std::vector<std::size_t> batchSizes;
  std::map<int, CJobProgress> last;  // by job
  std::vector<CBatchJob> jobs;
  std::optional<CBatchReport> finished;
  int progress = 0;
  int progressAfterEnd = 0;
  int scanEnds = 0;
  std::function<void()> onRows;      // runs after each batch of rows
  std::function<void()> onFinished;  // runs as the batch's end is told

  void SourcesCleared() override {
    events.push_back("cleared");
    rows.clear();
  }
  void RowsAdded(int first, std::span<const CBatchSource> added) override {
    EXPECT_EQ(first, static_cast<int>(rows.size())) << "rows come in order, without gaps";
    events.push_back("rows " + std::to_string(first) + "+" + std::to_string(added.size()));
    batchSizes.push_back(added.size());
    for (const CBatchSource& source : added) rows.push_back(source.path.toStdString());
    if (onRows) onRows();
  }
  void ScanFinished(bool stopped) override {
    ++scanEnds;
    events.push_back(stopped ? "scan stopped" : "scan ended");
  }
  void BatchStarted(const std::vector<CBatchJob>& started) override {
    events.push_back("started " + std::to_string(started.size()));
    jobs = started;
    last.clear();
    finished.reset();
  }
  void JobChanged(const CBatchJob& job, const CJobProgress& change) override {
    EXPECT_EQ(job.source, jobs.at(static_cast<std::size_t>(change.job)).source);
    last[change.job] = change;
  }
  void Progress(const CBatchReport&) override {
    ++progress;
    if (finished) ++progressAfterEnd;
  }
  void BatchFinished(const CBatchReport& report) override {
    events.push_back("finished");
    finished = report;
    if (onFinished) onFinished();
  }

  // The events, with every run of batches of rows as one "rows".
  std::vector<std::string> Outline() const {
    std::vector<std::string> outline;
    for (const std::string& event : events) {
      const std::string shown = event.rfind("rows ", 0) == 0 ? "rows" : event;
      if (shown != "rows" || outline.empty() || outline.back() != "rows") outline.push_back(shown);
    }
    return outline;
  }
};

class BatchSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    fs::create_directories(Root() / "out");
  }
  void TearDown() override { RemoveContents(Root()); }

  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  QByteArray Rooted(const std::string& relative) const {
    return QByteArray::fromStdString((Root() / relative).string());
  }
  // A session over the scripted engine, heard by `tracker`.
  CBatchSession& Open(CRecordingTracker& tracker) {
    m_session = std::make_unique<CBatchSession>(m_engine);
    m_session->AddTracker(tracker);
    return *m_session;
  }
  void ScanToEnd(const std::vector<QByteArray>& paths) {
    ASSERT_TRUE(m_session->Scan(paths));
    ASSERT_TRUE(RunEventsUntil([&] { return !m_session->Scanning(); })) << "the scan did not end";
  }
  CBatchRequest Request(int workers = 1) const {
    CBatchRequest request;
    request.targets.outputFolder = Rooted("out");
    request.targets.extension = ".mp3";
    request.setting = "128 kBit/s";
    request.workers = workers;
    return request;
  }
  void RunToEnd(const CBatchRequest& request) {
    ASSERT_TRUE(m_session->Run(request));
    ASSERT_TRUE(RunEventsUntil([&] { return !m_session->Running(); })) << "the batch did not end";
  }

  QTemporaryDir m_dir;
  CScriptedEngine m_engine;
  std::unique_ptr<CBatchSession> m_session;  // last: gone before the engine
};

// A scan the system gives no thread for ends at once, each of its sources
// told as not scanned, and a later scan, with a thread, runs as usual.
TEST(SourceScanner, WithoutAThreadEachSourceIsToldAsNotScanned) {
  EnsureApplication();
  bool refuse = true;
  const ThreadStarter start = [&](std::function<void()> run) {
    if (refuse) throw std::system_error(EAGAIN, std::generic_category(), "pthread_create");
    return StartThread(std::move(run));
  };
  int wakes = 0;
  CSourceScanner scanner(
      CMediaFileTest(), [&] { ++wakes; }, start);
  QTemporaryDir folder;
  MakeFile(fs::path(folder.path().toStdString()) / "a.wav");
  const QByteArray path = QFile::encodeName(folder.path());
  ASSERT_TRUE(scanner.Start({path, "/elsewhere"}));
  ASSERT_TRUE(RunEventsUntil([&] { return wakes > 0; }));
  CSourceScanner::Finds finds = scanner.Take();
  EXPECT_TRUE(finds.ended);
  EXPECT_FALSE(scanner.Running());
  ASSERT_EQ(finds.finds.size(), 2u);
  for (std::size_t index = 0; index < 2; ++index) {
    const auto* problem = std::get_if<CScanProblem>(&finds.finds[index]);
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->kind, CScanProblem::Kind::kNotScanned);
    EXPECT_EQ(problem->error, EAGAIN);
    EXPECT_EQ(problem->path, index == 0 ? path : QByteArray("/elsewhere"));
  }

  refuse = false;
  wakes = 0;
  ASSERT_TRUE(scanner.Start({path}));
  std::vector<CSourceScanner::Find> found;
  ASSERT_TRUE(RunEventsUntil([&] {
    CSourceScanner::Finds more = scanner.Take();
    std::move(more.finds.begin(), more.finds.end(), std::back_inserter(found));
    return more.ended;
  }));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<CBatchSource>(found[0]));
}

// What a batch over a scanned folder ends with, job by job: its state, its
// reason and its target, and the totals the trackers are told.
TEST_F(BatchSessionTest, ABatchEndsAsItsRulesSayAsATable) {
  struct Job {
    CJobState state;
    ConversionFailure failure;
    const char* target;  // below out/
  };
  struct Case {
    const char* what;
    std::map<std::string, int> failures;
    std::map<std::string, std::vector<ConversionFailure>> reasons;
    bool keepTree;
    CExistingTargets existing;
    int workers;
    std::vector<Job> jobs;  // a/song.wav, b/song.wav, c.flac
  };
  const auto kConverted = CJobState::kConverted;
  const auto kFailed = CJobState::kFailed;
  const auto kNone = ConversionFailure::kNone;
  const Case cases[] = {
      {"all convert, flat",
       {},
       {},
       false,
       CExistingTargets::kOverwrite,
       1,
       {{kConverted, kNone, "song.mp3"}, {kConverted, kNone, "song (2).mp3"}, {kConverted, kNone, "c.mp3"}}},
      {"all convert, tree kept, four workers",
       {},
       {},
       true,
       CExistingTargets::kOverwrite,
       4,
       {{kConverted, kNone, "a/song.mp3"}, {kConverted, kNone, "b/song.mp3"}, {kConverted, kNone, "c.mp3"}}},
      {"one passing fault is retried",
       {{"c.flac", 1}},
       {},
       false,
       CExistingTargets::kOverwrite,
       2,
       {{kConverted, kNone, "song.mp3"}, {kConverted, kNone, "song (2).mp3"}, {kConverted, kNone, "c.mp3"}}},
      {"a lasting fault fails with its reason",
       {{"c.flac", -1}},
       {{"c.flac", {ConversionFailure::kNoAudioStream}}},
       false,
       CExistingTargets::kOverwrite,
       1,
       {{kConverted, kNone, "song.mp3"},
        {kConverted, kNone, "song (2).mp3"},
        {kFailed, ConversionFailure::kNoAudioStream, "c.mp3"}}},
      {"the existing song.mp3 is kept",
       {},
       {},
       false,
       CExistingTargets::kSkip,
       1,
       {{CJobState::kSkipped, kNone, "song.mp3"}, {kConverted, kNone, "song (2).mp3"}, {kConverted, kNone, "c.mp3"}}},
  };
  for (const char* file : {"src/a/song.wav", "src/b/song.wav", "src/c.flac", "src/notes.txt"}) MakeFile(Root() / file);
  MakeFile(Root() / "out/song.mp3");  // newer than its source
  fs::last_write_time(Root() / "out/song.mp3", fs::file_time_type::clock::now() + std::chrono::hours(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_session.reset();
    CScriptedEngine engine;
    engine.formats = {"8 kBit/s", "128 kBit/s"};
    engine.SetFailures(c.failures);
    for (const auto& [name, reasons] : c.reasons) engine.SetFailureReasons(name, reasons);
    CRecordingTracker tracker;
    m_session = std::make_unique<CBatchSession>(engine);
    m_session->AddTracker(tracker);
    ScanToEnd({Rooted("src")});
    CBatchRequest request = Request(c.workers);
    request.targets.keepTree = c.keepTree;
    request.targets.existing = c.existing;
    RunToEnd(request);

    ASSERT_EQ(tracker.jobs.size(), c.jobs.size());
    ASSERT_TRUE(tracker.finished);
    int converted = 0, failed = 0, skipped = 0;
    for (std::size_t index = 0; index < c.jobs.size(); ++index) {
      SCOPED_TRACE(index);
      const Job& job = c.jobs[index];
      EXPECT_EQ(tracker.jobs[index].target, (Root() / "out" / job.target).string());
      ASSERT_TRUE(tracker.last.count(static_cast<int>(index)));
      EXPECT_EQ(tracker.last[static_cast<int>(index)].state, job.state);
      EXPECT_EQ(tracker.last[static_cast<int>(index)].failure, job.failure);
      converted += job.state == kConverted;
      failed += job.state == kFailed;
      skipped += job.state == CJobState::kSkipped;
    }
    EXPECT_EQ(tracker.finished->converted, converted);
    EXPECT_EQ(tracker.finished->failed, failed);
    EXPECT_EQ(tracker.finished->skipped, skipped);
    EXPECT_FALSE(tracker.finished->stopped);
    EXPECT_EQ(tracker.progressAfterEnd, 0);
    EXPECT_EQ(tracker.Outline(), (std::vector<std::string>{"rows", "scan ended", "started 3", "finished"}));
    for (const auto& call : engine.Converts()) EXPECT_EQ(call.output.setting, "128 kBit/s");
    // Prepared once, for the batch, before any worker.
    EXPECT_EQ(std::count(engine.log.begin(), engine.log.end(), "PrepareConverter"), 1);
    m_session.reset();  // before its engine and its tracker
  }
}

// ReplayGain as the request asks: measured in each conversion but for
// riff-mp3, and for album gain written per source folder, whichever way the
// targets are laid out, before the batch's end is told.
TEST_F(BatchSessionTest, ReplayGainIsMeasuredAndAlbumsAreTheSourcesFolders) {
  struct Case {
    const char* type;
    CReplayGain replayGain;
    bool measured;
    // Per album written: its targets below out/, and what was measured.
    std::set<std::vector<std::string>> albums;
  };
  const std::set<std::vector<std::string>> kAlbums = {
      {"a/1.flac", "a/2.flac", "a/3.flac"}, {"b/1.flac", "b/2.flac"}, {"c.flac"}};
  const Case cases[] = {
      {"flac", CReplayGain::kAlbum, true, kAlbums},
      {"flac", CReplayGain::kTrack, true, {}},
      {"flac", CReplayGain::kOff, false, {}},
      {kRiffMp3Type, CReplayGain::kAlbum, false, {}},  // has no place for it
  };
  for (const char* file : {"src/a/1.wav", "src/a/2.wav", "src/a/3.wav", "src/b/1.wav", "src/b/2.wav", "src/c.wav"})
    MakeFile(Root() / file);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + ReplayGainName(c.replayGain));
    m_session.reset();
    CScriptedEngine engine;
    CRecordingTracker tracker;
    std::size_t writtenAtEnd = 0;
    tracker.onFinished = [&] {
      for (const CScriptedEngine::AlbumCall& album : engine.AlbumGains()) writtenAtEnd += album.targets.size();
    };
    m_session = std::make_unique<CBatchSession>(engine);
    m_session->AddTracker(tracker);
    ScanToEnd({Rooted("src")});
    CBatchRequest request = Request(3);
    request.type = c.type;
    request.setting = "level 5";
    request.targets.extension = ".flac";
    request.targets.keepTree = true;
    request.replayGain = c.replayGain;
    RunToEnd(request);

    ASSERT_TRUE(tracker.finished);
    EXPECT_EQ(tracker.finished->converted, 6);
    ASSERT_EQ(engine.Converts().size(), 6u);
    for (const auto& call : engine.Converts()) EXPECT_EQ(call.output.replayGain, c.measured) << call.source;
    std::set<std::vector<std::string>> albums;
    for (const CScriptedEngine::AlbumCall& album : engine.AlbumGains()) {
      std::vector<std::string> targets;
      for (std::size_t track = 0; track < album.targets.size(); ++track) {
        targets.push_back(fs::relative(album.targets[track], Root() / "out").string());
        // Each target comes with what its own source's conversion measured.
        EXPECT_EQ(fs::path(album.measured[track]).stem(), fs::path(album.targets[track]).stem());
      }
      albums.insert(targets);
    }
    EXPECT_EQ(albums, c.albums);
    std::size_t tracks = 0;
    for (const std::vector<std::string>& album : c.albums) tracks += album.size();
    EXPECT_EQ(writtenAtEnd, tracks) << "every album is written before the end is told";
    m_session.reset();  // before its engine and its tracker
  }
}

// Rows come in the scan's order, a batch at a time, each file once however
// many sources name it; a second scan adds after them; clearing starts over.
TEST_F(BatchSessionTest, ScansListEachFileOnceInOrderAndHandThemOverInBatches) {
  constexpr int kFiles = 1000;
  for (int file = 0; file < kFiles; ++file)
    MakeFile(Root() / "many" / std::string("f").append(std::to_string(10000 + file)).append(".wav"));
  MakeFile(Root() / "more/x.ogg");
  MakeFile(Root() / "more/y.txt");
  CRecordingTracker tracker;
  CBatchSession& session = Open(tracker);
  ScanToEnd({Rooted("many")});
  ASSERT_EQ(tracker.rows.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(tracker.rows.front(), Rooted("many/f10000.wav").toStdString());
  EXPECT_EQ(tracker.rows.back(), Rooted("many/f10999.wav").toStdString());
  EXPECT_GT(tracker.batchSizes.size(), 1u) << "a big scan is handed over in batches";
  EXPECT_EQ(tracker.scanEnds, 1);

  // The same files again, through another spelling, and one new.
  ScanToEnd({Rooted("many/f10005.wav"), Rooted("more"), QByteArray("/") + Rooted("many")});
  ASSERT_EQ(tracker.rows.size(), static_cast<std::size_t>(kFiles) + 1);
  EXPECT_EQ(tracker.rows.back(), Rooted("more/x.ogg").toStdString());
  ASSERT_EQ(session.Sources().size(), tracker.rows.size());
  EXPECT_EQ(session.Sources().back().root.toStdString(), Rooted("more").toStdString() + "/");
  EXPECT_EQ(tracker.scanEnds, 2);

  ASSERT_TRUE(session.ClearSources());
  EXPECT_TRUE(session.Sources().empty());
  ScanToEnd({Rooted("more")});
  EXPECT_EQ(tracker.rows, std::vector<std::string>{Rooted("more/x.ogg").toStdString()});
  EXPECT_EQ(tracker.events[tracker.events.size() - 3], "cleared");
  EXPECT_EQ(tracker.events[tracker.events.size() - 2], "rows 0+1");

  // A source that is not there lists nothing, and still ends.
  ASSERT_TRUE(session.ClearSources());
  ScanToEnd({Rooted("gone")});
  EXPECT_TRUE(session.Sources().empty());
  EXPECT_EQ(tracker.events.back(), "scan ended");
}

// Every tracker hears everything in the same order; one removed hears no
// more.
TEST_F(BatchSessionTest, EveryTrackerHearsTheSameUntilItIsRemoved) {
  MakeFile(Root() / "src/a.wav");
  MakeFile(Root() / "src/b.wav");
  CRecordingTracker first, second, third;
  CBatchSession& session = Open(first);
  session.AddTracker(second);
  session.AddTracker(third);
  // One that removes another as it hears.
  first.onRows = [&] { session.RemoveTracker(third); };
  ScanToEnd({Rooted("src")});
  RunToEnd(Request(2));
  EXPECT_EQ(second.rows, first.rows);
  EXPECT_EQ(second.rows.size(), 2u);
  session.RemoveTracker(second);
  ASSERT_TRUE(session.ClearSources());
  EXPECT_EQ(first.Outline(), (std::vector<std::string>{"rows", "scan ended", "started 2", "finished", "cleared"}));
  EXPECT_EQ(second.Outline(), (std::vector<std::string>{"rows", "scan ended", "started 2", "finished"}));
  EXPECT_TRUE(third.events.empty()) << "removed before it heard the rows";
}

// While a scan or a batch runs, nothing else starts and the list stays.
TEST_F(BatchSessionTest, RefusesToScanRunOrClearWhileAScanOrABatchRuns) {
  MakeFile(Root() / "src/a.wav");
  MakeFile(Root() / "src/b.wav");
  CRecordingTracker tracker;
  CBatchSession& session = Open(tracker);
  ASSERT_TRUE(session.Scan({Rooted("src")}));
  EXPECT_TRUE(session.Scanning());
  EXPECT_FALSE(session.Scan({Rooted("src")}));
  EXPECT_FALSE(session.Run(Request()));
  EXPECT_FALSE(session.ClearSources());
  ASSERT_TRUE(RunEventsUntil([&] { return !session.Scanning(); }));
  EXPECT_EQ(tracker.rows.size(), 2u);

  m_engine.Hold({"a.wav"});
  ASSERT_TRUE(session.Run(Request()));
  EXPECT_TRUE(session.Running());
  EXPECT_FALSE(session.Run(Request()));
  EXPECT_FALSE(session.Scan({Rooted("src")}));
  EXPECT_FALSE(session.ClearSources());
  m_engine.Release("a.wav");
  ASSERT_TRUE(RunEventsUntil([&] { return !session.Running(); }));
  EXPECT_EQ(m_engine.ConvertedNames(), (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_EQ(session.Sources().size(), 2u);
}

// A batch with every target kept is told whole before Run returns, and
// makes no worker.
TEST_F(BatchSessionTest, ABatchWithNothingToConvertEndsInsideRun) {
  MakeFile(Root() / "src/a.wav");
  MakeFile(Root() / "out/a.mp3");
  fs::last_write_time(Root() / "out/a.mp3", fs::file_time_type::clock::now() + std::chrono::hours(1));
  CRecordingTracker tracker;
  CBatchSession& session = Open(tracker);
  ScanToEnd({Rooted("src")});
  CBatchRequest request = Request();
  request.targets.existing = CExistingTargets::kSkip;
  ASSERT_TRUE(session.Run(request));
  EXPECT_FALSE(session.Running());
  ASSERT_TRUE(tracker.finished);
  EXPECT_EQ(tracker.finished->skipped, 1);
  EXPECT_EQ(tracker.last[0].state, CJobState::kSkipped);
  EXPECT_EQ(tracker.progress, 0);
  EXPECT_EQ(m_engine.WorkersMade(), 0);
}

// A stop ends the running conversions: their jobs wait again with kStopped
// and the end says it was stopped.
TEST_F(BatchSessionTest, AStopEndsTheBatchAndItsJobsWaitAgain) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) MakeFile(Root() / "src" / name);
  CRecordingTracker tracker;
  CBatchSession& session = Open(tracker);
  ScanToEnd({Rooted("src")});
  m_engine.Hold({"a.wav", "b.wav", "c.wav"});
  ASSERT_TRUE(session.Run(Request(2)));
  ASSERT_TRUE(RunEventsUntil([&] { return m_engine.Converts().size() == 2; }));
  session.Stop();
  ASSERT_TRUE(RunEventsUntil([&] { return !session.Running(); }));
  ASSERT_TRUE(tracker.finished);
  EXPECT_TRUE(tracker.finished->stopped);
  for (int job : {0, 1}) {
    EXPECT_EQ(tracker.last[job].state, CJobState::kWaiting) << job;
    EXPECT_EQ(tracker.last[job].failure, ConversionFailure::kStopped) << job;
  }
  EXPECT_EQ(tracker.last.count(2), 0u) << "never started, never changed";
  EXPECT_EQ(m_engine.Converts().size(), 2u);
}

// A stop ends a scan within a file: nothing it found is handed over after
// it, and the end says it was stopped.
TEST_F(BatchSessionTest, AStopEndsAScanAndDropsWhatItHadNotHandedOver) {
  constexpr int kFiles = 5000;
  for (int file = 0; file < kFiles; ++file)
    MakeFile(Root() / "many" / std::string("f").append(std::to_string(10000 + file)).append(".wav"));
  CRecordingTracker tracker;
  CBatchSession& session = Open(tracker);
  std::size_t rowsAtStop = 0;
  tracker.onRows = [&] {
    if (rowsAtStop > 0) return;
    rowsAtStop = tracker.rows.size();
    session.Stop();
  };
  ScanToEnd({Rooted("many")});
  EXPECT_EQ(tracker.rows.size(), rowsAtStop);
  EXPECT_LT(tracker.rows.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(tracker.events.back(), "scan stopped");
  EXPECT_EQ(tracker.scanEnds, 1);
  EXPECT_EQ(session.Sources().size(), rowsAtStop);

  // The files dropped are listed by the next scan.
  tracker.onRows = nullptr;
  ScanToEnd({Rooted("many")});
  EXPECT_EQ(tracker.rows.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(tracker.events.back(), "scan ended");
}

}  // namespace
