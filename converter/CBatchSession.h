// SPDX-License-Identifier: GPL-3.0-or-later
// One converter session without a window: the source list a scan fills,
// the batch planned over it and run on the engine's workers, and what both
// do told to every registered tracker (CBatchTracker.h). The window and
// the command line are front ends over it: they check what the user gave,
// call Scan and Run, and show what their trackers hear.
//
// The source list holds each file once, by its path's bytes ("a//b" and
// "a/b" are one), however many scans or sources name it. A scan runs on a
// thread of its own (CSourceScanner) and its rows reach the trackers a
// batch at a time, a few milliseconds' worth per turn of the event loop, so
// a window stays live however fast the scan finds them. A stop of a scan
// drops what it found and had not handed over yet. Run names every target
// in row order before any conversion starts (PlanBatch) and converts on
// CConversionBatch's workers, whose report the session reads a few times a
// second and at once when the batch's last worker wakes it.
//
// Threads: made, used and destroyed on one thread that runs a Qt event loop
// (the GUI thread, or the command line's main thread). The trackers hear
// from that loop: the rows, the problems and a scan's end as the scan hands
// them over, a batch's changes with each report. Run itself tells
// BatchStarted and the first report before it returns, so a batch with
// nothing to convert has finished by then. Nothing here waits for a
// conversion; the destructor stops a scan and a batch and joins their
// threads, which ends their conversions at once. The engine is borrowed
// and must outlive the session; so must each tracker until it is removed.
#pragma once

#include "converter/CBatchPlan.h"
#include "converter/CBatchShard.h"
#include "converter/CBatchTracker.h"
#include "converter/CConversionBatch.h"
#include "converter/CSourceScanner.h"
#include "converter/CThreadWakeup.h"
#include "converter/ReplayGainMode.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class CConvertEngine;

// What a batch converts to, besides the source list.
struct CBatchRequest {
  CBatchOptions targets;            // the output folder, the extension, the tree, existing targets
  std::string type = kRiffMp3Type;  // the output type and its setting, by the engine's names
  std::string setting;              // empty: the type's default
  // riff-mp3 has no place for ReplayGain: it writes none.
  CReplayGain replayGain = CReplayGain::kOff;
  int workers = 0;  // conversions at once; 0 or less: one per core
  // The sources it converts; the targets are named over the whole list all
  // the same, so every shard names each file's target alike.
  CBatchShard shard;
};

class CBatchSession {
 public:
  // Asks the engine for the media extensions the scan lists.
  explicit CBatchSession(CConvertEngine& engine);
  ~CBatchSession();
  CBatchSession(const CBatchSession&) = delete;
  CBatchSession& operator=(const CBatchSession&) = delete;

  // Trackers hear in the order they were added.
  void AddTracker(CBatchTracker& tracker);
  void RemoveTracker(CBatchTracker& tracker);

  const std::vector<CBatchSource>& Sources() const { return m_sources; }
  // Empties the source list; false, changing nothing, while a scan or a
  // batch runs.
  [[nodiscard]] bool ClearSources();
  // Starts listing the media files of `paths` (each a folder or a file)
  // after the rows already listed, never entering `outputFolder` (when one
  // is given) below them, whose files are the targets of earlier batches;
  // false, doing nothing, while a scan or a batch runs.
  [[nodiscard]] bool Scan(std::vector<QByteArray> paths, const QByteArray& outputFolder = {});
  // From Scan until its ScanFinished.
  bool Scanning() const { return m_scanner.Running() || !m_handOver.empty() || m_scanEnded; }

  // Prepares the engine (once, on this thread, before any worker), plans
  // the source list and starts converting it, or the request's shard of
  // it; false, doing nothing, while a scan or a batch runs. With album
  // ReplayGain each album's gain is written on the batch's workers once its
  // files have converted, before the batch ends (CConversionBatch.h).
  [[nodiscard]] bool Run(const CBatchRequest& request);
  // From Run until its BatchFinished.
  bool Running() const { return m_batch != nullptr; }

  // Ends a running scan or batch: the scan within one file, the batch's
  // conversions at once; each then tells its end as usual.
  void Stop();

 private:
  template <typename Call>
  void Notify(const Call& call);
  // The scanner found something after a turn had taken all it had.
  void Found();
  // Takes what the scanner found and hands a turn's share of it to the
  // trackers, and the scan's end once everything is handed over.
  void HandOver();
  void ReportBatch();

  CConvertEngine& m_engine;
  std::vector<CBatchTracker*> m_trackers;

  std::vector<CBatchSource> m_sources;
  QSet<QByteArray> m_listed;                    // the sources' keys (CBatchTargets::Key)
  std::deque<CSourceScanner::Find> m_handOver;  // found, not yet handed over
  bool m_scanEnded = false;                     // the scanner has ended; its end is still to tell
  bool m_scanStopped = false;                   // a stop came: what the scan finds is dropped
  QTimer m_nextTurn;                            // the next turn of the hand-over
  QElapsedTimer m_lastTurn;
  CSourceScanner m_scanner;

  std::vector<CBatchJob> m_jobs;  // the running batch's, for JobChanged
  QTimer m_reports;
  // Before the batch, whose last worker wakes it until the batch is gone.
  CThreadWakeup m_batchEnded;
  std::unique_ptr<CConversionBatch> m_batch;
};
