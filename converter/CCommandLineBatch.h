// SPDX-License-Identifier: GPL-3.0-or-later
// One run of the command line: the options checked, the sources scanned,
// the targets named and the batch converted on the shared engine
// (CConversionBatch), with a line for each file as it ends, a progress bar
// on a terminal and a summary.
//
// Made and run on the thread of the process's QCoreApplication, whose event
// loop Run turns while the batch converts on its workers. A stop signal
// (CStopSignals) ends the batch as the window's stop does. Lines and the
// summary go to standard output, the bar and errors to standard error.
#pragma once

#include "converter/CBatchPlan.h"
#include "converter/CCommandLine.h"
#include "converter/CConversionBatch.h"
#include "converter/CStopSignals.h"

#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class CConvertEngine;

class CCommandLineBatch {
 public:
  // The exit statuses.
  static constexpr int kAllConverted = 0;
  static constexpr int kSomeFailed = 1;
  static constexpr int kUsageError = 2;

  // Borrows all three, which must outlive it.
  CCommandLineBatch(const CCommandLineOptions& options, CConvertEngine& engine, CStopSignals& stopSignals);
  ~CCommandLineBatch();
  CCommandLineBatch(const CCommandLineBatch&) = delete;
  CCommandLineBatch& operator=(const CCommandLineBatch&) = delete;

  // Everything up to the batch's end: the exit status. A usage error (an
  // output folder or a source that is not there, an unknown format) is one
  // line on standard error and kUsageError before anything is written; so
  // is an engine that cannot be prepared.
  int Run();

 private:
  // Installs the engine's filter module, once before anything asks it;
  // false after saying so.
  bool Prepare();
  int ListFormats();
  // The position of the chosen format, or -1 after saying why.
  int ChosenFormat();
  bool CheckOutputFolder() const;
  bool CheckSources() const;
  // The files of every source, each once; false when a stop came meanwhile.
  bool Scan(std::vector<CBatchSource>& sources) const;
  int Convert(std::vector<CBatchJob> jobs, int formatIndex);
  void ShowReport();
  void PrintLine(const QByteArray& line);
  void ClearBar();

  const CCommandLineOptions& m_options;
  CConvertEngine& m_engine;
  CStopSignals& m_signals;
  const bool m_showBar;
  std::vector<CBatchJob> m_jobs;  // what the batch converts, for the lines
  int m_printed = 0;              // files that have had their line
  bool m_barShown = false;
  int m_status = kAllConverted;
  QTimer m_reports;
  // Last: its workers may call the wake-up up to its end.
  std::unique_ptr<CThreadWakeup> m_ended;
  std::unique_ptr<CConversionBatch> m_batch;
};
