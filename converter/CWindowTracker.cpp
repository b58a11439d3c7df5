// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CWindowTracker.h"

#include "converter/BatchTexts.h"
#include "converter/CJobListModel.h"
#include "converter/SizeText.h"

#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>

#include <cmath>

// Turns what a batch session reports into the window's job list, progress bar and status line.
// RowsAdded and ScanProblem fill the model through separate calls; BatchStarted blanks the states
// of an earlier run, and JobChanged then sets them one at a time, a job's number being its row.
// Progress and BatchFinished share ShowReport for the cursor and the bar, and differ only in the
// status text. m_shownStarted carries the cursor's row from one report to the next.
CWindowTracker::CWindowTracker(CJobListModel& jobs, QTableView& list, QProgressBar& bar, QLabel& status)
    : m_jobs(jobs), m_list(list), m_bar(bar), m_status(status) {}

void CWindowTracker::SourcesCleared() { m_jobs.Clear(); }

void CWindowTracker::RowsAdded(int, std::span<const CBatchSource> rows) {
  std::vector<CJobRow> added;
  added.reserve(rows.size());
  for (const CBatchSource& source : rows) {
    CJobRow row;
    row.nativePath = source.path;
    row.root = source.root;
    row.bytes = source.bytes;
    // For "/a/b.wav" the last "/" is at 2, so the name starts at 3. Without a "/" lastIndexOf
    // gives -1, and the whole path becomes the name.
    row.name = QFile::decodeName(source.path.mid(source.path.lastIndexOf('/') + 1));
    row.path = QFile::decodeName(source.path);
    row.size = tr("%1/M").arg(SizeText(row.bytes));
    row.icon = m_icons.icon(QFileInfo(row.path));
    added.push_back(std::move(row));
  }
  m_jobs.Append(std::move(added));
}

void CWindowTracker::ScanProblem(const CScanProblem& problem) {
  CJobRow row;
  row.nativePath = problem.path;
  row.name = QFile::decodeName(problem.path.mid(problem.path.lastIndexOf('/') + 1));
  row.path = QFile::decodeName(problem.path);
  row.state = ScanProblemStateText();
  row.reason = ScanProblemText(problem);
  m_jobs.AppendProblem(std::move(row));
}

void CWindowTracker::BatchStarted(const std::vector<CBatchJob>&) {
  for (int row = 0; row < m_jobs.JobCount(); ++row) m_jobs.SetState(row, QString());
  // No row is -1, so the first row started moves the cursor even if it is the one the previous
  // batch ended on.
  m_shownStarted = -1;
  m_bar.setValue(0);
  m_bar.show();
}

void CWindowTracker::JobChanged(const CBatchJob&, const CJobProgress& change) {
  m_jobs.SetState(change.job, JobStateText(change.state, change.percent), FailureText(change.failure));
}

void CWindowTracker::Progress(const CBatchReport& report) {
  ShowReport(report);
  m_status.setText(BatchStatusText(report));
}

void CWindowTracker::BatchFinished(const CBatchReport& report) {
  ShowReport(report);
  m_status.setText(BatchEndText(report));
}

void CWindowTracker::ShowReport(const CBatchReport& report) {
  // Reports that name the same row leave the cursor alone, so a row the user selects meanwhile
  // stays selected until another job starts.
  if (report.lastStarted != m_shownStarted) {
    m_shownStarted = report.lastStarted;
    SetBatchCursor(report.lastStarted);
  }
  // A share of 0.4567 gives 456.7, which is shown as step 457 of 1000.
  m_bar.setValue(static_cast<int>(std::lround(report.share * kProgressSteps)));
}

void CWindowTracker::SetBatchCursor(int row) {
  if (row < 0 || row >= m_jobs.JobCount()) return;
  // The list stays where the user scrolled it; only keyboard moves scroll.
  const bool autoScroll = m_list.hasAutoScroll();
  m_list.setAutoScroll(false);
  m_list.selectionModel()->setCurrentIndex(m_jobs.index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_list.setAutoScroll(autoScroll);
}
