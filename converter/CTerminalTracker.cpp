// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CTerminalTracker.h"

#include "converter/BatchTexts.h"
#include "converter/CommandLineTexts.h"
#include "converter/TerminalText.h"

#include <cstdio>

namespace {

// Reports a batch on two streams that may share one terminal: file lines and the summary on
// stdout, the bar and scan problems on stderr. The bar sits on the current line without a newline,
// so every other line goes through ClearBar first; m_barShown tells whether there is one to erase,
// and the next Progress draws it again. BatchStarted has to come before the jobs' changes, as it
// sets the total and restarts the count.
constexpr int kBarWidth = 30;

}  // namespace

void CTerminalTracker::ScanProblem(const CScanProblem& problem) {
  ClearBar();
  const QByteArray line = "converter: " + TerminalText(problem.path) + ": " + ScanProblemText(problem).toUtf8() + "\n";
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

void CTerminalTracker::BatchStarted(const std::vector<CBatchJob>& jobs) {
  m_total = static_cast<int>(jobs.size());
  m_printed = 0;
}

void CTerminalTracker::JobChanged(const CBatchJob& job, const CJobProgress& change) {
  // A stop puts a job back to waiting with kStopped as the reason; a job that waits for any other
  // reason gets no line.
  const bool stopped = change.state == CJobState::kWaiting && change.failure == ConversionFailure::kStopped;
  const bool finished = change.state == CJobState::kConverted || change.state == CJobState::kFailed ||
                        change.state == CJobState::kSkipped;
  if (!(finished || stopped) || m_lines == Lines::kNone ||
      (m_lines == Lines::kFailuresOnly && change.state != CJobState::kFailed))
    return;
  // The number counts printed lines and is not the job's index: if job 7 ends first, its line
  // still begins [1/40].
  PrintLine(FinishedFileLine(++m_printed, m_total, change.state, job.source, job.target, change.failure));
}

void CTerminalTracker::Progress(const CBatchReport& report) {
  if (!m_showBar) return;
  // "\r" returns to the start of the line, and the erase sequence after the text removes what a
  // longer bar before it left at the end.
  std::fprintf(stderr, "\r%s\033[K", ProgressBarLine(report, kBarWidth).constData());
  std::fflush(stderr);
  m_barShown = true;
}

void CTerminalTracker::BatchFinished(const CBatchReport& report) {
  ClearBar();
  if (m_lines == Lines::kAll) PrintLine(SummaryLine(report));
}

void CTerminalTracker::PrintLine(const QByteArray& line) {
  ClearBar();
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void CTerminalTracker::ClearBar() {
  if (!m_barShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  m_barShown = false;
}
