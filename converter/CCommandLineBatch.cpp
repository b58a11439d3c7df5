// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CCommandLineBatch.h"

#include "converter/CBatchTargets.h"
#include "converter/CConvertEngine.h"
#include "converter/CFolderScan.h"
#include "converter/CMediaFileTest.h"
#include "converter/CommandLineTexts.h"
#include "converter/FormatNameText.h"
#include "platform/posix/UniqueFd.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// As often as the window reads its batch's report.
constexpr int kReportIntervalMs = 200;
constexpr int kBarWidth = 30;

// The format a conversion takes when none is named: the window's.
constexpr const char* kDefaultFormat = "128 kBit/s, 44100 Hz, 立体声";

void Error(const std::string& text) { std::fprintf(stderr, "converter: %s\n", text.c_str()); }

// Appended piece by piece, as GCC 12 at -O3 warns of "'" + std::string&&
// (-Wrestrict, GCC bug 105329).
std::string Quoted(const QByteArray& text) {
  return std::string("'").append(text.constData(), static_cast<std::size_t>(text.size())).append("'");
}

std::string Reason() { return std::strerror(errno); }

// Collects what a scan finds, each file once however many sources name it.
class CSourceList final : public CFolderScanSink {
 public:
  explicit CSourceList(std::vector<CBatchSource>& sources) : m_sources(sources) {}

  bool KeepScanning() override { return CStopSignals::Caught() == 0; }
  void AddJobRow(const QByteArray& root, const QByteArray& folder, const QByteArray& name) override {
    const QByteArray path = folder + name;
    const QByteArray key = CBatchTargets::Key(path);
    if (m_listed.contains(key)) return;
    m_listed.insert(key);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path.toStdString()), error);
    m_sources.push_back({path, root, error ? -1 : static_cast<std::int64_t>(size)});
  }

 private:
  std::vector<CBatchSource>& m_sources;
  QSet<QByteArray> m_listed;
};

}  // namespace

CCommandLineBatch::CCommandLineBatch(const CCommandLineOptions& options, CConvertEngine& engine,
                                     CStopSignals& stopSignals)
    : m_options(options),
      m_engine(engine),
      m_signals(stopSignals),
      m_showBar(!options.quiet && ::isatty(STDERR_FILENO)) {
  m_reports.setInterval(kReportIntervalMs);
  QObject::connect(&m_reports, &QTimer::timeout, [this] { ShowReport(); });
}

// A batch still running is stopped and its workers joined.
CCommandLineBatch::~CCommandLineBatch() = default;

int CCommandLineBatch::Run() {
  if (m_options.answer == CCommandLineOptions::Answer::kListFormats) return ListFormats();
  if (!CheckOutputFolder() || !CheckSources()) return kUsageError;
  const int formatIndex = ChosenFormat();
  if (formatIndex < 0) return kUsageError;
  std::vector<CBatchSource> sources;
  if (!Scan(sources)) return kSomeFailed;
  if (sources.empty()) {
    std::fprintf(stderr, "%s\n",
                 QCoreApplication::translate("CCommandLineBatch", "没有可转换的文件").toUtf8().constData());
    return kAllConverted;
  }
  CBatchOptions options;
  options.outputFolder = m_options.output;
  options.extension = m_options.extension;
  options.keepTree = m_options.keepTree;
  options.existing = m_options.existing;
  return Convert(PlanBatch(sources, options), formatIndex);
}

int CCommandLineBatch::ListFormats() {
  if (!Prepare()) return kUsageError;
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
  if (!Prepare()) return -1;
  const std::string wanted = m_options.format ? m_options.format->toStdString() : std::string(kDefaultFormat);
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

bool CCommandLineBatch::Scan(std::vector<CBatchSource>& sources) const {
  const CMediaFileTest media(m_engine.MediaExtensions());
  CSourceList list(sources);
  for (QByteArray source : m_options.sources) {
    ScanSource(source, media, list);
    if (CStopSignals::Caught() != 0) return false;
  }
  return true;
}

int CCommandLineBatch::Convert(std::vector<CBatchJob> jobs, int formatIndex) {
  // The engine was prepared when the format was chosen, before any worker.
  m_jobs = jobs;
  m_ended = std::make_unique<CThreadWakeup>([this] { ShowReport(); });
  m_signals.OnStop([this] {
    if (m_batch) m_batch->Stop();
  });
  const int workers = m_options.jobs > 0 ? m_options.jobs : QThread::idealThreadCount();
  CThreadWakeup* ended = m_ended.get();
  m_batch = std::make_unique<CConversionBatch>(
      std::move(jobs), formatIndex, workers, [this] { return m_engine.CreateWorker(); }, [ended] { ended->Wake(); });
  // A stop that came before the batch was there reaches it now.
  if (CStopSignals::Caught() != 0) m_batch->Stop();
  m_reports.start();
  ShowReport();  // a batch with every target kept ends at once
  if (m_batch) QCoreApplication::exec();
  return m_status;
}

void CCommandLineBatch::ShowReport() {
  if (!m_batch) return;
  const CBatchReport report = m_batch->Report();
  for (const CJobProgress& change : report.changed) {
    const bool finished = change.state == CJobState::kConverted || change.state == CJobState::kFailed ||
                          change.state == CJobState::kSkipped;
    if (!finished || (m_options.quiet && change.state != CJobState::kFailed)) continue;
    const CBatchJob& job = m_jobs[static_cast<std::size_t>(change.job)];
    PrintLine(FinishedFileLine(++m_printed, report.total, change.state, job.source, job.target));
  }
  if (!report.finished) {
    if (m_showBar) {
      std::fprintf(stderr, "\r%s\033[K", ProgressBarLine(report, kBarWidth).constData());
      std::fflush(stderr);
      m_barShown = true;
    }
    return;
  }
  m_reports.stop();
  ClearBar();
  if (!m_options.quiet) PrintLine(SummaryLine(report));
  m_status = report.failed > 0 || report.stopped ? kSomeFailed : kAllConverted;
  m_batch.reset();  // its workers have ended: nothing to wait for
  QCoreApplication::exit(m_status);
}

void CCommandLineBatch::PrintLine(const QByteArray& line) {
  ClearBar();
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void CCommandLineBatch::ClearBar() {
  if (!m_barShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  m_barShown = false;
}
