// SPDX-License-Identifier: GPL-3.0-or-later
// One run of the command line: the options checked, then the shared batch
// session (CBatchSession) scans the sources (never entering the output
// folder) and converts them, its terminal tracker (CTerminalTracker)
// printing a line for each file as it ends, a progress bar on a terminal and
// a summary, or with --json its JSON tracker (CJsonTracker) an object a file.
//
// Made and run on the thread of the process's QCoreApplication, whose event
// loop Run turns while the session scans and converts on threads of its
// own. A stop signal (CStopSignals) ends the scan or the batch as the
// window's stop does. Lines and the summary go to standard output, the bar
// and errors to standard error; a batch whose lines could not all be
// written, or whose scan could not read a folder or met a path too long,
// exits kSomeFailed, whatever it converted.
#pragma once

#include "converter/CBatchSession.h"
#include "converter/CBatchTracker.h"
#include "converter/CCommandLine.h"
#include "converter/CStopSignals.h"

#include <QEventLoop>

class CConvertEngine;

class CCommandLineBatch final : private CBatchTracker {
 public:
  // The exit statuses.
  static constexpr int kAllConverted = 0;
  static constexpr int kSomeFailed = 1;
  static constexpr int kUsageError = 2;

  // Borrows all three, which must outlive it.
  CCommandLineBatch(const CCommandLineOptions& options, CConvertEngine& engine, CStopSignals& stopSignals);
  CCommandLineBatch(const CCommandLineBatch&) = delete;
  CCommandLineBatch& operator=(const CCommandLineBatch&) = delete;

  // Everything up to the batch's end: the exit status. A usage error (an
  // output folder or a source that is not there, an unknown type or
  // setting, ReplayGain for riff-mp3) is one line on standard error and
  // kUsageError before anything is written. An engine that cannot be
  // prepared (its folder refused) is kSomeFailed, after its reason on
  // standard error.
  [[nodiscard]] int Run();

 private:
  // Installs the engine's filter module, once before anything asks it;
  // false after saying so.
  [[nodiscard]] bool Prepare();
  [[nodiscard]] int ListFormats();
  // Whether -c names one of the engine's types; false after saying so.
  [[nodiscard]] bool KnownType() const;
  // The type, the setting, the ReplayGain and the extension the options
  // choose from the prepared engine, into `request`; false after saying
  // why they choose none.
  [[nodiscard]] bool ChooseOutput(CBatchRequest& request);
  [[nodiscard]] bool CheckOutputFolder() const;
  [[nodiscard]] bool CheckSources() const;
  [[nodiscard]] int Convert(CBatchRequest request);

  void ScanProblem(const CScanProblem& problem) override;
  void ScanFinished(bool stopped) override;
  void BatchFinished(const CBatchReport& report) override;

  const CCommandLineOptions& m_options;
  CConvertEngine& m_engine;
  CStopSignals& m_signals;
  QEventLoop m_loop;  // turns while the session scans, and while it converts
  int m_status = kAllConverted;
  // A place below a source was not taken in: the batch is not whole.
  bool m_scanProblems = false;
};
