// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window's tracker of its batch session: the job list's rows
// as the scan lists them (name, path, size and icon) and a row for each
// place it could not take in, each row's state and
// reason as the batch goes, the cursor on the row started last, the
// batch's progress bar (shown from the first batch on) and the status line
// while it runs and at its end.
//
// GUI thread, like every tracker (CBatchTracker.h). It borrows the window's
// model and controls, which must outlive it; it decides nothing: the
// buttons and the window's closing are the window's.
#pragma once

#include "converter/CBatchTracker.h"

#include <QCoreApplication>
#include <QFileIconProvider>

class CJobListModel;
class QLabel;
class QProgressBar;
class QTableView;

class CWindowTracker final : public CBatchTracker {
  Q_DECLARE_TR_FUNCTIONS(CWindowTracker)

 public:
  CWindowTracker(CJobListModel& jobs, QTableView& list, QProgressBar& bar, QLabel& status);
  CWindowTracker(const CWindowTracker&) = delete;
  CWindowTracker& operator=(const CWindowTracker&) = delete;

  // The progress bar's steps for a whole batch.
  static constexpr int kProgressSteps = 1000;

  void SourcesCleared() override;
  void RowsAdded(int first, std::span<const CBatchSource> rows) override;
  // A row below the jobs, with the place and why.
  void ScanProblem(const CScanProblem& problem) override;
  void BatchStarted(const std::vector<CBatchJob>& jobs) override;
  void JobChanged(const CBatchJob& job, const CJobProgress& change) override;
  void Progress(const CBatchReport& report) override;
  void BatchFinished(const CBatchReport& report) override;

 private:
  // The cursor and the bar.
  void ShowReport(const CBatchReport& report);
  // Selects `row` as the one being converted; an index that names no row
  // changes nothing. The list is not scrolled.
  void SetBatchCursor(int row);

  CJobListModel& m_jobs;
  QTableView& m_list;
  QProgressBar& m_bar;
  QLabel& m_status;
  QFileIconProvider m_icons;
  int m_shownStarted = -1;  // the batch's last started row, as the cursor shows it
};
