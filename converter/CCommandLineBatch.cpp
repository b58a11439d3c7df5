// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CCommandLineBatch.h"

#include "converter/CBatchSession.h"
#include "converter/CConvertEngine.h"
#include "converter/CJsonTracker.h"
#include "converter/CTerminalTracker.h"
#include "converter/FormatNameText.h"
#include "converter/SettingChoice.h"
#include "converter/TerminalText.h"
#include "platform/posix/UniqueFd.h"

#include <QCoreApplication>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Carries out one command line and turns its outcome into an exit status. Run checks the folders
// and sources, prepares the engine, lets ChooseOutput fill the request with type, setting and
// extension, and hands it to Convert. Convert runs the session in two turns of one event loop,
// first the scan and then the batch; ScanFinished and BatchFinished end those turns by quitting
// the loop. What the notifications learn stays in m_status and m_scanProblems until Convert reads
// them at its end.
void Error(const std::string& text) { std::fprintf(stderr, "converter: %s\n", text.c_str()); }

std::string Quoted(const QByteArray& text) { return QuotedTerminalText(text).toStdString(); }

// Reads errno at the moment of the call, so nothing that may change errno should come between the
// failure and this.
std::string Reason() { return std::strerror(errno); }

// What riff-mp3's targets are called unless -e says otherwise.
constexpr const char* kRiffMp3Extension = ".mp3";

// A setting's name as the window and --list-formats show it.
QByteArray ShownName(const std::string& name) { return FormatNameText(QString::fromStdString(name)).toUtf8(); }

}  // namespace

CCommandLineBatch::CCommandLineBatch(const CCommandLineOptions& options, CConvertEngine& engine,
                                     CStopSignals& stopSignals)
    : m_options(options), m_engine(engine), m_signals(stopSignals) {}

int CCommandLineBatch::Run() {
  // Answered before the checks, since --list-formats is accepted without an output folder or a
  // SOURCE.
  if (m_options.answer == CCommandLineOptions::Answer::kListFormats) return ListFormats();
  if (!CheckOutputFolder() || !CheckSources()) return kUsageError;
  // An engine that cannot be made ready (its folder refused, say) is no
  // fault of the options: the user is told why, and nothing converts.
  if (!Prepare()) return kSomeFailed;
  CBatchRequest request;
  // Has to follow Prepare, because it asks the engine for its types and settings.
  if (!ChooseOutput(request)) return kUsageError;
  return Convert(request);
}

int CCommandLineBatch::ListFormats() {
  if (!Prepare()) return kSomeFailed;
  std::vector<std::string> types = m_engine.OutputTypes();
  // With -c, that type's settings alone, each a line as -f takes it.
  if (m_options.type) {
    if (!KnownType()) return kUsageError;
    types = {m_options.type->toStdString()};
  }
  for (const std::string& type : types) {
    const char* indent = "";
    if (!m_options.type) {
      // A type may have no extension of its own; the heading then names the same .mp3 that
      // ChooseOutput falls back to.
      const std::string extension = m_engine.TypeExtension(type);
      std::printf("%s (%s), default %s:\n", type.c_str(), extension.empty() ? ".mp3 or -e" : extension.c_str(),
                  ShownName(m_engine.DefaultSetting(type)).constData());
      indent = "  ";
    }
    for (const COutputSetting& setting : m_engine.Settings(type))
      std::printf("%s%s\n", indent, ShownName(setting.name).constData());
  }
  // Output is buffered, so a failed write may show only at the flush; ferror also reports one that
  // happened earlier.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kAllConverted : kSomeFailed;
}

bool CCommandLineBatch::Prepare() {
  if (m_engine.PrepareConverter()) return true;
  Error("the conversion engine could not be prepared: its filter module could not be installed");
  return false;
}

// Call it only when -c was given: the type is dereferenced without a check. Names must match
// exactly, upper and lower case included.
bool CCommandLineBatch::KnownType() const {
  const std::vector<std::string> types = m_engine.OutputTypes();
  if (std::find(types.begin(), types.end(), m_options.type->toStdString()) != types.end()) return true;
  std::string names;
  for (const std::string& type : types) names.append(names.empty() ? "" : ", ").append(type);
  Error("unknown file type " + Quoted(*m_options.type) + " for -c: it takes " + names);
  return false;
}

bool CCommandLineBatch::ChooseOutput(CBatchRequest& request) {
  if (m_options.type && !KnownType()) return false;
  const std::string type = m_options.type ? m_options.type->toStdString() : std::string(kRiffMp3Type);
  const std::vector<COutputSetting> settings = m_engine.Settings(type);
  if (settings.empty()) {
    Error(type == kRiffMp3Type ? "no output format: FFmpeg's MP3 encoder (libmp3lame) is missing"
                               : "the file type " + type + " offers no setting");
    return false;
  }
  // Where to find the names for each way of getting one wrong.
  const std::string listed = " (converter -c " + type + " --list-formats names them)";
  // Points into `settings`, so that list must stay unchanged until the name has been copied into
  // the request.
  const COutputSetting* chosen = nullptr;
  if (m_options.format) {
    // A setting is named as the engine names it or as --list-formats shows it.
    const std::string wanted = m_options.format->toStdString();
    for (const COutputSetting& setting : settings)
      if (!chosen && (setting.name == wanted || ShownName(setting.name).toStdString() == wanted)) chosen = &setting;
    if (!chosen) Error("unknown format " + Quoted(*m_options.format) + " for " + type + listed);
  } else if (m_options.kilobits > 0) {
    chosen = SettingOfBitRate(settings, m_options.kilobits);
    if (!chosen) Error("-b: " + type + " has no setting of " + std::to_string(m_options.kilobits) + " kbit/s" + listed);
  } else if (m_options.quality >= 0) {
    chosen = SettingOfQuality(settings, m_options.quality);
    if (!chosen) Error("-V: " + type + " has no quality " + std::to_string(m_options.quality) + listed);
  } else {
    // The default is looked up among the settings offered, so a default the engine names but does
    // not list is refused.
    const std::string name = m_engine.DefaultSetting(type);
    for (const COutputSetting& setting : settings)
      if (!chosen && setting.name == name) chosen = &setting;
    if (!chosen) Error("the default format of " + type + " is not offered: choose one with -f");
  }
  if (!chosen) return false;
  // Applies without -c too, as riff-mp3 is then the type: "--replaygain track" alone is refused.
  if (m_options.replayGain != CReplayGain::kOff && type == kRiffMp3Type) {
    Error("--replaygain: riff-mp3 has no place for ReplayGain: choose another file type with -c");
    return false;
  }
  request.type = type;
  request.setting = chosen->name;
  request.replayGain = m_options.replayGain;
  const std::string extension = m_engine.TypeExtension(type);
  // An extension given with -e wins, even an empty one; then the type's own; then .mp3 for a type
  // that has none.
  request.targets.extension = m_options.extension ? *m_options.extension
                              : extension.empty() ? QByteArray(kRiffMp3Extension)
                                                  : QByteArray::fromStdString(extension);
  return true;
}

bool CCommandLineBatch::CheckOutputFolder() const {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder is accepted.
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
    // When stat fails, none of the branches below looks at `info`. A stat that succeeds does not
    // prove that the source can be read, so a folder is also opened for listing and a file for
    // reading.
    bool readable = ::stat(source.constData(), &info) == 0;
    if (readable && S_ISDIR(info.st_mode)) {
      DIR* listing = ::opendir(source.constData());
      readable = listing != nullptr;
      // Closed only when it was opened, so after a failed opendir the message below still finds
      // that call's errno.
      if (listing) ::closedir(listing);
    } else if (readable && S_ISREG(info.st_mode)) {
      // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place since the
      // stat.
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

int CCommandLineBatch::Convert(CBatchRequest request) {
  CBatchSession session(m_engine);
  // --json comes first: given together with --quiet, it still silences the terminal tracker's
  // lines.
  const CTerminalTracker::Lines lines = m_options.json    ? CTerminalTracker::Lines::kNone
                                        : m_options.quiet ? CTerminalTracker::Lines::kFailuresOnly
                                                          : CTerminalTracker::Lines::kAll;
  // The bar depends on standard error being a terminal, not on --json, which writes elsewhere.
  CTerminalTracker terminal(lines, !m_options.quiet && ::isatty(STDERR_FILENO));
  session.AddTracker(terminal);
  CJsonTracker json;
  if (m_options.json) session.AddTracker(json);
  // Every tracker is registered before the scan starts, so none misses a row or a problem.
  session.AddTracker(*this);
  m_signals.OnStop([&session] { session.Stop(); });

  // The files of every source, each once. Nothing runs yet to refuse it.
  static_cast<void>(session.Scan(m_options.sources, m_options.output));
  if (CStopSignals::Caught() != 0) session.Stop();  // one that came before the scan was there
  // Turns until ScanFinished quits it. A quit made before exec has no effect, so that call has to
  // come from within the loop.
  m_loop.exec();
  const bool stopped = CStopSignals::Caught() != 0;
  // With nothing to convert, m_status keeps its initial kAllConverted, so the exit status is 0
  // unless the scan met a problem or the report failed.
  if (!stopped && session.Sources().empty()) {
    std::fprintf(stderr, "%s\n",
                 QCoreApplication::translate("CCommandLineBatch", "没有可转换的文件").toUtf8().constData());
  } else if (!stopped) {
    request.targets.outputFolder = m_options.output;
    request.targets.keepTree = m_options.keepTree;
    request.targets.existing = m_options.existing;
    request.workers = m_options.jobs;
    request.shard = m_options.shard;
    // The scan has ended, and no batch ran before: nothing refuses it.
    static_cast<void>(session.Run(request));
    // A stop that came before the batch was there reaches it now.
    if (CStopSignals::Caught() != 0) session.Stop();
    // In that case BatchFinished has already made its quit, which is lost before exec, and the
    // loop would turn without end.
    if (session.Running()) m_loop.exec();  // a batch with every target kept has ended already
  }
  // The handler refers to the local session and must be gone before this method returns. Any new
  // return above needs the same line.
  m_signals.OnStop(nullptr);
  // A report that did not reach its reader (a full disk, a closed pipe)
  // leaves the user without the outcome: that is a failure too.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Error("the report could not be written in full to standard output");
    return kSomeFailed;
  }
  // `stopped` covers a stop during the scan; one during the batch arrives through the report in
  // m_status.
  return stopped || m_scanProblems ? kSomeFailed : m_status;
}

// Only noted here: the files that were found are still converted, and the exit status tells of the
// gap.
void CCommandLineBatch::ScanProblem(const CScanProblem&) { m_scanProblems = true; }

void CCommandLineBatch::ScanFinished(bool) { m_loop.quit(); }

void CCommandLineBatch::BatchFinished(const CBatchReport& report) {
  // A stopped batch counts as failed even when no single file did.
  m_status = report.failed > 0 || report.stopped ? kSomeFailed : kAllConverted;
  m_loop.quit();
}
