// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CSourceScanner.h"

#include "converter/CFolderScan.h"

#include <sys/stat.h>

#include <system_error>

// Runs on the scan's thread.
class CSourceScanner::CSink final : public CFolderScanSink {
 public:
  explicit CSink(CSourceScanner& scanner) : m_scanner(scanner) {}

  bool KeepScanning() override { return !m_scanner.m_stop.load(); }
  void AddJobRow(const QByteArray& root, const QByteArray& folder, const QByteArray& name) override {
    CBatchSource source;
    source.path = folder + name;
    source.root = root;
    // The file, through a link, by the name's own bytes: a name need not
    // be text.
    struct stat info {};
    if (::stat(source.path.constData(), &info) == 0) {
      source.bytes = static_cast<std::int64_t>(info.st_size);
      source.identity = {info.st_dev, info.st_ino};
    }
    m_scanner.Add(std::move(source));
  }
  void ScanProblem(const CScanProblem& problem) override { m_scanner.Add(problem); }

 private:
  CSourceScanner& m_scanner;
};

CSourceScanner::CSourceScanner(CMediaFileTest media, std::function<void()> found, ThreadStarter start)
    : m_media(std::move(media)), m_start(std::move(start)), m_wakeup(std::move(found)) {}

CSourceScanner::~CSourceScanner() {
  Stop();
  if (m_thread.joinable()) m_thread.join();
}

bool CSourceScanner::Start(std::vector<QByteArray> paths, std::vector<CFileIdentity> leaveOut) {
  if (m_running) return false;
  m_running = true;
  m_stop = false;
  {
    std::lock_guard guard(m_lock);
    m_found.clear();
    m_ended = false;
  }
  // The scan's own copies, shared with no text of this thread's: the scan
  // changes them (a folder gains its "/"), and a detach inside Qt is one
  // that ThreadSanitizer cannot see ordered.
  std::vector<QByteArray> own;
  own.reserve(paths.size());
  for (const QByteArray& path : paths) own.emplace_back(path.constData(), path.size());
  try {
    m_thread = m_start(
        [this, own = std::move(own), leaveOut = std::move(leaveOut)]() mutable { ScanMain(std::move(own), leaveOut); });
  } catch (const std::system_error& error) {
    // No thread to scan on (the system's limits): each source is told as
    // not scanned, and the scan ends at once, as an empty one would.
    {
      std::lock_guard guard(m_lock);
      for (QByteArray& path : paths)
        m_found.emplace_back(CScanProblem{std::move(path), CScanProblem::Kind::kNotScanned, error.code().value()});
      m_ended = true;
    }
    m_wakeup.Wake();
  }
  return true;
}

void CSourceScanner::Stop() {
  if (m_running) m_stop = true;
}

void CSourceScanner::ScanMain(std::vector<QByteArray> paths, const std::vector<CFileIdentity>& leaveOut) {
  CSink sink(*this);
  for (QByteArray& path : paths) {
    if (m_stop.load()) break;
    ScanSource(path, m_media, sink, leaveOut);
  }
  {
    std::lock_guard guard(m_lock);
    m_ended = true;
  }
  m_wakeup.Wake();
}

void CSourceScanner::Add(Find find) {
  bool first = false;
  {
    std::lock_guard guard(m_lock);
    first = m_found.empty();
    m_found.push_back(std::move(find));
  }
  // Later finds join these until the owner takes them: one wake-up for
  // each batch, however many files it holds.
  if (first) m_wakeup.Wake();
}

CSourceScanner::Finds CSourceScanner::Take() {
  Finds taken;
  {
    std::lock_guard guard(m_lock);
    taken.finds.swap(m_found);
    taken.ended = m_running && m_ended;
  }
  if (taken.ended) {
    if (m_thread.joinable()) m_thread.join();  // it has said its last: nothing left to wait for
    m_running = false;
  }
  return taken;
}
