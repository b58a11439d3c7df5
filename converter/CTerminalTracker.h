// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's tracker of its batch session: a line on standard
// output for each file as it ends, and for each whose conversion a stop
// ended (only the failed ones when quiet), a line on standard error for
// each place the scan could not take in (a folder it could not read, a path
// too long: even when quiet), a progress bar on standard error while the
// batch runs, when that is a terminal, and a summary line at the end (not
// when quiet). Names are shown as TerminalText gives them. Standard output
// may be left to another tracker.
//
// On the session's thread, like every tracker (CBatchTracker.h); it writes
// and flushes each line as it hears, so that a reader of the pipe sees it
// at once.
#pragma once

#include "converter/CBatchTracker.h"

#include <QByteArray>

class CTerminalTracker final : public CBatchTracker {
 public:
  // Which lines go to standard output.
  enum class Lines {
    kAll,           // each file's and the summary
    kFailuresOnly,  // quiet: the failed files' only
    kNone,          // another tracker writes standard output (--json)
  };

  CTerminalTracker(Lines lines, bool showBar) : m_lines(lines), m_showBar(showBar) {}
  ~CTerminalTracker() override { ClearBar(); }
  CTerminalTracker(const CTerminalTracker&) = delete;
  CTerminalTracker& operator=(const CTerminalTracker&) = delete;

  void ScanProblem(const CScanProblem& problem) override;
  void BatchStarted(const std::vector<CBatchJob>& jobs) override;
  void JobChanged(const CBatchJob& job, const CJobProgress& change) override;
  void Progress(const CBatchReport& report) override;
  void BatchFinished(const CBatchReport& report) override;

 private:
  void PrintLine(const QByteArray& line);
  void ClearBar();

  const Lines m_lines;
  const bool m_showBar;
  int m_total = 0;
  int m_printed = 0;  // files that have had their line
  bool m_barShown = false;
};
