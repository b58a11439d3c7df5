// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CCommandLineBatch.h"

#include "converter/CBatchSession.h"
#include "converter/CConvertEngine.h"
#include "converter/CJsonTracker.h"
#include "converter/CTerminalTracker.h"
#include "converter/FormatNameText.h"
#include "converter/TerminalText.h"
#include "platform/posix/UniqueFd.h"

#include <QCoreApplication>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void Error(const std::string& text) { std::fprintf(stderr, "converter: %s\n", text.c_str()); }

std::string Quoted(const QByteArray& text) { return QuotedTerminalText(text).toStdString(); }

std::string Reason() { return std::strerror(errno); }

}  // namespace

CCommandLineBatch::CCommandLineBatch(const CCommandLineOptions& options, CConvertEngine& engine,
                                     CStopSignals& stopSignals)
    : m_options(options), m_engine(engine), m_signals(stopSignals) {}

int CCommandLineBatch::Run() {
  if (m_options.answer == CCommandLineOptions::Answer::kListFormats) return ListFormats();
  if (!CheckOutputFolder() || !CheckSources()) return kUsageError;
  // An engine that cannot be made ready (its folder refused, say) is no
  // fault of the options: the user is told why, and nothing converts.
  if (!Prepare()) return kSomeFailed;
  const int formatIndex = ChosenFormat();
  if (formatIndex < 0) return kUsageError;
  return Convert(formatIndex);
}

int CCommandLineBatch::ListFormats() {
  if (!Prepare()) return kSomeFailed;
  const int count = m_engine.GetFormatCount();
  for (int index = 0; index < count; ++index)
    std::printf("%s\n", FormatNameText(QString::fromStdString(m_engine.GetFormatName(index))).toUtf8().constData());
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kAllConverted : kSomeFailed;
}

bool CCommandLineBatch::Prepare() {
  if (m_engine.PrepareConverter()) return true;
  Error("the conversion engine could not be prepared: its filter module could not be installed");
  return false;
}

int CCommandLineBatch::ChosenFormat() {
  const std::string wanted =
      m_options.format ? m_options.format->toStdString() : std::string(CBatchSession::kDefaultFormat);
  const int count = m_engine.GetFormatCount();
  // A format is named as the engine names it or as --list-formats shows it.
  for (int index = 0; index < count; ++index) {
    const std::string name = m_engine.GetFormatName(index);
    if (name == wanted || FormatNameText(QString::fromStdString(name)).toStdString() == wanted) return index;
  }
  if (count == 0)
    Error("no output format: FFmpeg's MP3 encoder (libmp3lame) is missing");
  else if (m_options.format)
    Error("unknown format " + Quoted(*m_options.format) + " (converter --list-formats names them)");
  else
    Error("the default format '" + wanted + "' is not offered: choose one with -f");
  return -1;
}

bool CCommandLineBatch::CheckOutputFolder() const {
  struct stat info {};
  if (::stat(m_options.output.constData(), &info) != 0) {
    Error("output folder " + Quoted(m_options.output) + ": " + Reason());
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    Error("output folder " + Quoted(m_options.output) + " is not a folder");
    return false;
  }
  return true;
}

bool CCommandLineBatch::CheckSources() const {
  for (const QByteArray& source : m_options.sources) {
    struct stat info {};
    bool readable = ::stat(source.constData(), &info) == 0;
    if (readable && S_ISDIR(info.st_mode)) {
      DIR* listing = ::opendir(source.constData());
      readable = listing != nullptr;
      if (listing) ::closedir(listing);
    } else if (readable && S_ISREG(info.st_mode)) {
      readable = static_cast<bool>(UniqueFd(::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)));
    } else if (readable) {
      Error("source " + Quoted(source) + " is neither a file nor a folder");
      return false;
    }
    if (!readable) {
      Error("cannot read source " + Quoted(source) + ": " + Reason());
      return false;
    }
  }
  return true;
}

int CCommandLineBatch::Convert(int formatIndex) {
  CBatchSession session(m_engine);
  const CTerminalTracker::Lines lines = m_options.json    ? CTerminalTracker::Lines::kNone
                                        : m_options.quiet ? CTerminalTracker::Lines::kFailuresOnly
                                                          : CTerminalTracker::Lines::kAll;
  CTerminalTracker terminal(lines, !m_options.quiet && ::isatty(STDERR_FILENO));
  session.AddTracker(terminal);
  CJsonTracker json;
  if (m_options.json) session.AddTracker(json);
  session.AddTracker(*this);
  m_signals.OnStop([&session] { session.Stop(); });

  // The files of every source, each once.
  session.Scan(m_options.sources, m_options.output);
  if (CStopSignals::Caught() != 0) session.Stop();  // one that came before the scan was there
  m_loop.exec();
  const bool stopped = CStopSignals::Caught() != 0;
  if (!stopped && session.Sources().empty()) {
    std::fprintf(stderr, "%s\n",
                 QCoreApplication::translate("CCommandLineBatch", "没有可转换的文件").toUtf8().constData());
  } else if (!stopped) {
    CBatchRequest request;
    request.targets.outputFolder = m_options.output;
    request.targets.extension = m_options.extension;
    request.targets.keepTree = m_options.keepTree;
    request.targets.existing = m_options.existing;
    request.formatIndex = formatIndex;
    request.workers = m_options.jobs;
    session.Run(request);
    // A stop that came before the batch was there reaches it now.
    if (CStopSignals::Caught() != 0) session.Stop();
    if (session.Running()) m_loop.exec();  // a batch with every target kept has ended already
  }
  m_signals.OnStop(nullptr);
  // A report that did not reach its reader (a full disk, a closed pipe)
  // leaves the user without the outcome: that is a failure too.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Error("the report could not be written in full to standard output");
    return kSomeFailed;
  }
  return stopped || m_scanProblems ? kSomeFailed : m_status;
}

void CCommandLineBatch::ScanProblem(const CScanProblem&) { m_scanProblems = true; }

void CCommandLineBatch::ScanFinished(bool) { m_loop.quit(); }

void CCommandLineBatch::BatchFinished(const CBatchReport& report) {
  m_status = report.failed > 0 || report.stopped ? kSomeFailed : kAllConverted;
  m_loop.quit();
}
