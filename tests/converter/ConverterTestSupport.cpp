// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConverterTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

class CScriptedEngine::CWorker final : public CConvertWorker {
 public:
  explicit CWorker(CScriptedEngine& engine) : m_engine(engine) {}

  CConvertResult Convert(const std::string& source, const std::string& target, int formatIndex) override {
    std::unique_lock lock(m_engine.m_lock);
    m_engine.m_converts.push_back({source, target, formatIndex});
    const std::string name = NameOf(source);
    m_current = name;
    const auto until = std::chrono::steady_clock::now() + m_engine.m_holdEvery;
    m_engine.m_changed.wait_until(lock, until, [&] { return m_stopped; });
    m_engine.m_changed.wait(lock, [&] { return m_stopped || m_engine.m_held.count(name) == 0; });
    m_current.clear();
    if (m_stopped) {
      ++m_engine.m_stopped;
      return {ConversionFailure::kOther};  // as the real engine's stop fails it
    }
    auto failure = m_engine.m_failures.find(name);
    if (failure != m_engine.m_failures.end() && failure->second != 0) {
      if (failure->second > 0) --failure->second;
      std::vector<ConversionFailure>& reasons = m_engine.m_reasons[name];
      const ConversionFailure reason = reasons.empty() ? ConversionFailure::kOther : reasons.front();
      if (reasons.size() > 1) reasons.erase(reasons.begin());
      return {reason};
    }
    return {};
  }
  void Stop() override {
    std::lock_guard guard(m_engine.m_lock);
    m_stopped = true;
    m_engine.m_changed.notify_all();
  }
  double Progress() const override {
    std::lock_guard guard(m_engine.m_lock);
    auto share = m_engine.m_progress.find(m_current);
    return m_current.empty() || share == m_engine.m_progress.end() ? -1.0 : share->second;
  }

 private:
  CScriptedEngine& m_engine;
  // Under the engine's lock.
  bool m_stopped = false;
  std::string m_current;
};

int CScriptedEngine::PrepareConverter() {
  log.push_back("PrepareConverter");
  return 1;
}

int CScriptedEngine::GetFormatCount() {
  log.push_back("GetFormatCount");
  return static_cast<int>(formats.size());
}

std::string CScriptedEngine::GetFormatName(int index) {
  log.push_back("GetFormatName " + std::to_string(index));
  return index >= 0 && index < static_cast<int>(formats.size()) ? formats[static_cast<std::size_t>(index)]
                                                                : std::string();
}

std::unique_ptr<CConvertWorker> CScriptedEngine::CreateWorker() {
  std::lock_guard guard(m_lock);
  ++m_workers;
  return std::make_unique<CWorker>(*this);
}

void CScriptedEngine::SetFailures(std::map<std::string, int> failures) {
  std::lock_guard guard(m_lock);
  m_failures = std::move(failures);
}

void CScriptedEngine::SetFailureReasons(const std::string& name, std::vector<ConversionFailure> failures) {
  std::lock_guard guard(m_lock);
  m_reasons[name] = std::move(failures);
}

void CScriptedEngine::Hold(const std::set<std::string>& names) {
  std::lock_guard guard(m_lock);
  m_held.insert(names.begin(), names.end());
}

void CScriptedEngine::Release(const std::string& name) {
  std::lock_guard guard(m_lock);
  m_held.erase(name);
  m_changed.notify_all();
}

void CScriptedEngine::HoldEveryConversionFor(std::chrono::milliseconds time) {
  std::lock_guard guard(m_lock);
  m_holdEvery = time;
}

void CScriptedEngine::SetProgress(const std::string& name, double share) {
  std::lock_guard guard(m_lock);
  m_progress[name] = share;
}

std::vector<CScriptedEngine::ConvertCall> CScriptedEngine::Converts() const {
  std::lock_guard guard(m_lock);
  return m_converts;
}

std::vector<std::string> CScriptedEngine::ConvertedNames() const {
  std::vector<std::string> names;
  for (const ConvertCall& call : Converts()) names.push_back(NameOf(call.source));
  return names;
}

int CScriptedEngine::Stopped() const {
  std::lock_guard guard(m_lock);
  return m_stopped;
}

int CScriptedEngine::WorkersMade() const {
  std::lock_guard guard(m_lock);
  return m_workers;
}

std::string CScriptedEngine::NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void MakeFile(const std::filesystem::path& path, std::uintmax_t size) {
  std::filesystem::create_directories(path.parent_path());
  { std::ofstream file(path, std::ios::binary); }
  std::filesystem::resize_file(path, size);
}

void RemoveContents(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    std::filesystem::remove_all(entry.path(), error);
}

CDeepTree::CDeepTree(const std::filesystem::path& folder, std::vector<std::string> names,
                     const std::set<std::size_t>& files)
    : m_folder(folder), m_names(std::move(names)) {
  int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t depth = 0; depth < m_names.size(); ++depth) {
    EXPECT_EQ(::mkdirat(at, m_names[depth].c_str(), 0755), 0) << depth;
    const int next = ::openat(at, m_names[depth].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    at = next;
    if (files.count(depth) != 0) ::close(::openat(at, "x.wav", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  }
  ::close(at);
}

CDeepTree::~CDeepTree() {
  std::vector<int> folders{::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (const std::string& name : m_names)
    folders.push_back(::openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t depth = m_names.size(); depth > 0; --depth) {
    ::unlinkat(folders[depth], "x.wav", 0);
    ::close(folders[depth]);
    ::unlinkat(folders[depth - 1], m_names[depth - 1].c_str(), AT_REMOVEDIR);
  }
  ::close(folders[0]);
}

std::string CDeepTree::PathTo(std::size_t depth) const {
  std::string path = m_folder.string();
  for (std::size_t level = 0; level <= depth; ++level) path += "/" + m_names[level];
  return path;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.hasExpired(limit.count())) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
