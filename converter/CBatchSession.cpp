// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CBatchSession.h"

#include "converter/AlbumNumbers.h"
#include "converter/CBatchTargets.h"
#include "converter/CConvertEngine.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace {

// How often a running batch's report is read: often enough for the
// percentages to move smoothly, rarely enough that a long batch spends no
// time of note on showing them.
constexpr int kReportIntervalMs = 200;

// A scan's rows reach the trackers in turns of the event loop, and a window
// repaints its list once a turn: while the scan finds rows faster than they
// are shown, a turn hands over what it can in kTurnMs of the window's time
// (at most kRowsPerTurn rows) and the next follows once the loop has
// repainted; while it finds them slower, turns come no more often than
// every kTurnIntervalMs, each with what was found meanwhile.
constexpr qint64 kTurnMs = 12;
constexpr int kTurnIntervalMs = 25;
constexpr std::size_t kRowsPerTurn = 4096;
// Rows are told in batches of at most this many, the turn's time looked at
// between two.
constexpr std::size_t kRowsPerBatch = 256;

}  // namespace

CBatchSession::CBatchSession(CConvertEngine& engine)
    : m_engine(engine),
      m_scanner(CMediaFileTest(engine.MediaExtensions()), [this] { Found(); }),
      m_batchEnded([this] { ReportBatch(); }) {
  m_nextTurn.setSingleShot(true);
  QObject::connect(&m_nextTurn, &QTimer::timeout, [this] { HandOver(); });
  m_reports.setInterval(kReportIntervalMs);
  QObject::connect(&m_reports, &QTimer::timeout, [this] { ReportBatch(); });
}

// The batch goes first (its workers stopped and joined), then the scanner
// (stopped and joined): no tracker hears of either.
CBatchSession::~CBatchSession() = default;

void CBatchSession::AddTracker(CBatchTracker& tracker) { m_trackers.push_back(&tracker); }

void CBatchSession::RemoveTracker(CBatchTracker& tracker) { std::erase(m_trackers, &tracker); }

template <typename Call>
void CBatchSession::Notify(const Call& call) {
  // A tracker may add or remove trackers as it hears: one removed meanwhile
  // hears no more.
  const std::vector<CBatchTracker*> trackers = m_trackers;
  for (CBatchTracker* tracker : trackers)
    if (std::find(m_trackers.begin(), m_trackers.end(), tracker) != m_trackers.end()) call(*tracker);
}

bool CBatchSession::ClearSources() {
  if (Scanning() || Running()) return false;
  m_sources.clear();
  m_listed.clear();
  Notify([](CBatchTracker& tracker) { tracker.SourcesCleared(); });
  return true;
}

bool CBatchSession::Scan(std::vector<QByteArray> paths, const QByteArray& outputFolder) {
  if (Scanning() || Running()) return false;
  m_scanStopped = false;
  m_lastTurn.invalidate();  // the first rows show at once
  std::vector<CFileIdentity> leaveOut;
  if (const CFileIdentity output = CFileIdentity::Of(outputFolder); !outputFolder.isEmpty() && output.Known())
    leaveOut.push_back(output);
  return m_scanner.Start(std::move(paths), std::move(leaveOut));
}

void CBatchSession::Found() {
  // A turn to come takes these too; until it has, the scanner has no
  // reason to wake this thread again.
  if (m_nextTurn.isActive()) return;
  const qint64 since = m_lastTurn.isValid() ? m_lastTurn.elapsed() : kTurnIntervalMs;
  if (since >= kTurnIntervalMs)
    HandOver();
  else
    m_nextTurn.start(static_cast<int>(kTurnIntervalMs - since));
}

void CBatchSession::HandOver() {
  CSourceScanner::Finds taken = m_scanner.Take();
  if (!m_scanStopped) std::move(taken.finds.begin(), taken.finds.end(), std::back_inserter(m_handOver));
  m_scanEnded = m_scanEnded || taken.ended;

  QElapsedTimer turn;
  turn.start();
  std::size_t handed = 0;
  while (!m_handOver.empty() && handed < kRowsPerTurn && !turn.hasExpired(kTurnMs)) {
    const int first = static_cast<int>(m_sources.size());
    // The rows up to the next problem go as one batch.
    for (std::size_t batch = 0; !m_handOver.empty() && batch < kRowsPerBatch; m_handOver.pop_front(), ++batch) {
      auto* source = std::get_if<CBatchSource>(&m_handOver.front());
      if (!source) break;
      const QByteArray key = CBatchTargets::Key(source->path);
      if (m_listed.contains(key)) continue;
      m_listed.insert(key);
      m_sources.push_back(std::move(*source));
    }
    handed += m_sources.size() - static_cast<std::size_t>(first);
    if (static_cast<int>(m_sources.size()) > first) {
      const std::span<const CBatchSource> rows(m_sources.begin() + first, m_sources.end());
      Notify([&](CBatchTracker& tracker) { tracker.RowsAdded(first, rows); });
    }
    if (!m_handOver.empty() && std::holds_alternative<CScanProblem>(m_handOver.front())) {
      const CScanProblem problem = std::get<CScanProblem>(m_handOver.front());
      m_handOver.pop_front();
      Notify([&](CBatchTracker& tracker) { tracker.ScanProblem(problem); });
    }
  }
  m_lastTurn.start();
  if (!m_handOver.empty()) {
    m_nextTurn.start(0);  // once the loop has repainted
    return;
  }
  if (!m_scanEnded) return;
  m_scanEnded = false;
  const bool stopped = m_scanStopped;
  Notify([&](CBatchTracker& tracker) { tracker.ScanFinished(stopped); });
}

bool CBatchSession::Run(const CBatchRequest& request) {
  if (Scanning() || Running()) return false;
  // Installed and registered here, once, so that no worker ever writes or
  // registers the engine's module while another converts. One that fails
  // shows as each row's failure.
  static_cast<void>(m_engine.PrepareConverter());
  m_jobs = PlanBatch(m_sources, request.targets);
  ConversionOutput output{request.type, request.setting};
  output.replayGain = request.replayGain != CReplayGain::kOff && request.type != kRiffMp3Type;
  const bool albumGain = output.replayGain && request.replayGain == CReplayGain::kAlbum;
  output.albumGain = albumGain;
  if (request.shard.count > 1) {
    // An album's gain is that of all its files: a shard then takes whole
    // albums.
    const CBatchShard::Unit unit = albumGain ? CBatchShard::Unit::kFolder : CBatchShard::Unit::kFile;
    std::vector<CBatchJob> shard;
    for (std::size_t source = 0; source < m_sources.size(); ++source)
      if (request.shard.Holds(m_sources[source], unit)) shard.push_back(std::move(m_jobs[source]));
    m_jobs = std::move(shard);
  }
  if (albumGain) NumberAlbums(m_jobs);
  const int workers = request.workers > 0 ? request.workers : QThread::idealThreadCount();
  m_batch = std::make_unique<CConversionBatch>(
      m_jobs, std::move(output), workers, [this] { return m_engine.CreateWorker(); }, [this] { m_batchEnded.Wake(); });
  Notify([&](CBatchTracker& tracker) { tracker.BatchStarted(m_jobs); });
  m_reports.start();
  ReportBatch();  // a batch with every target kept ends at once
  return true;
}

void CBatchSession::Stop() {
  if (Scanning()) {
    m_scanner.Stop();
    m_scanStopped = true;
    m_handOver.clear();  // its end is still told, at the next turn or when the scanner ends
  }
  if (m_batch) m_batch->Stop();
}

void CBatchSession::ReportBatch() {
  if (!m_batch) return;
  const CBatchReport report = m_batch->Report();
  for (const CJobProgress& change : report.changed) {
    CBatchJob& job = m_jobs[static_cast<std::size_t>(change.job)];
    // A job renumbered because its name was taken meanwhile.
    if (!change.target.empty()) job.target = change.target;
    Notify([&](CBatchTracker& tracker) { tracker.JobChanged(job, change); });
  }
  if (!report.finished) {
    Notify([&](CBatchTracker& tracker) { tracker.Progress(report); });
    return;
  }
  m_reports.stop();
  m_batch.reset();  // its workers have ended: nothing to wait for
  Notify([&](CBatchTracker& tracker) { tracker.BatchFinished(report); });
}
