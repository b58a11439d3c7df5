// SPDX-License-Identifier: GPL-3.0-or-later
// What a batch session tells the front ends that watch it: the window's job
// list, bar and status line; the command line's lines, bar and summary; and
// whatever else registers (CBatchSession::AddTracker). A tracker shows; it
// decides nothing for the session, and the session knows nothing of what it
// is. Every notification has an empty default, so a tracker takes only what
// it shows.
//
// Threads: every call comes on the session's thread, from its event loop or
// from inside the session call that caused it (CBatchSession.h says which),
// never from a worker or the scan's thread. A tracker may call the session
// back (a stop, say) but must not destroy it from a notification.
#pragma once

#include "converter/CBatchPlan.h"
#include "converter/CConversionBatch.h"
#include "converter/CScanProblem.h"

#include <span>
#include <vector>

class CBatchTracker {
 public:
  virtual ~CBatchTracker() = default;

  // The source list was emptied: the next rows start at 0 again.
  virtual void SourcesCleared() {}
  // Rows `first`, `first` + 1... of the source list, just listed, in the
  // order the scan found them; a scan hands its rows over a batch at a time.
  virtual void RowsAdded(int /*first*/, std::span<const CBatchSource> /*rows*/) {}
  // A place below a source that the scan could not take in; it goes on.
  virtual void ScanProblem(const CScanProblem& /*problem*/) {}
  // The scan has ended and every row it listed was added; `stopped` when a
  // stop ended it before it had listed everything.
  virtual void ScanFinished(bool /*stopped*/) {}

  // A batch starts over the whole source list: one job per row, in row
  // order, its target named (CBatchPlan.h); a batch of one shard of the
  // list (CBatchShard.h) has a job per row of its shard.
  virtual void BatchStarted(const std::vector<CBatchJob>& /*jobs*/) {}
  // Job `change.job` changed state, percent or reason.
  virtual void JobChanged(const CBatchJob& /*job*/, const CJobProgress& /*change*/) {}
  // Where the running batch stands, a few times a second, after that
  // report's JobChanged calls.
  virtual void Progress(const CBatchReport& /*report*/) {}
  // The batch has ended (every worker is done): its last report, after that
  // report's JobChanged calls. Nothing of the batch changes any more.
  virtual void BatchFinished(const CBatchReport& /*report*/) {}
};
