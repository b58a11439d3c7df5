// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

// Stands in for the converter's engine by logging calls and answering from a script, and makes the
// files and folder trees that tests need. CreateWorker hands out workers that keep a reference to
// the engine, so the engine must outlive them. Workers and the script's setters share one lock and
// one condition variable: Convert logs itself, waits out its holds, then looks up its result.
// Loudness objects carry only a source's file name, which lets AlbumGains show what each album was
// combined from.
class CScriptedEngine::CLoudness final : public CTrackLoudness {
 public:
  explicit CLoudness(std::string measured) : source(std::move(measured)) {}
  const std::string source;
};

class CScriptedEngine::CWorker final : public CConvertWorker {
 public:
  explicit CWorker(CScriptedEngine& engine) : m_engine(engine) {}

  // No target is written. The order matters: a stop comes before the scripted failures and uses
  // none of them up, and a scripted failure comes before the check for an existing target.
  CConvertResult Convert(const std::string& source, const std::string& target, const ConversionOutput& output,
                         TargetCommit commit) override {
    // A unique_lock, since both waits below must give the lock up; otherwise one held conversion
    // would block the other workers, Stop and Release.
    std::unique_lock lock(m_engine.m_lock);
    // Logged before the waits, so a test can see in Converts() that a held conversion has begun.
    m_engine.m_converts.push_back({source, target, output, commit});
    const std::string name = NameOf(source);
    m_current = name;
    // The deadline is fixed here, so a later HoldEveryConversionFor does not change a conversion
    // already waiting. With the default of 0 ms it has passed at once.
    const auto until = std::chrono::steady_clock::now() + m_engine.m_holdEvery;
    m_engine.m_changed.wait_until(lock, until, [&] { return m_stopped; });
    // Checked after the timed wait, so a name released during that wait is not held here.
    // m_stopped is this worker's own flag; the engine's member of the same name counts stopped
    // conversions.
    m_engine.m_changed.wait(lock, [&] { return m_stopped || m_engine.m_held.count(name) == 0; });
    m_current.clear();
    // The flag is never reset: every later Convert on this worker is still logged, then fails here
    // without waiting.
    if (m_stopped) {
      ++m_engine.m_stopped;
      return {ConversionFailure::kOther};  // as the real engine's stop fails it
    }
    auto failure = m_engine.m_failures.find(name);
    if (failure != m_engine.m_failures.end() && failure->second != 0) {
      // A count of 2 fails twice and then stays at 0, which lets later calls through; a negative
      // count is left alone and so never runs out.
      if (failure->second > 0) --failure->second;
      std::vector<ConversionFailure>& reasons = m_engine.m_reasons[name];
      const ConversionFailure reason = reasons.empty() ? ConversionFailure::kOther : reasons.front();
      // The last reason stays in the list: with reasons A and B, the first failure gives A and all
      // later ones B.
      if (reasons.size() > 1) reasons.erase(reasons.begin());
      return {reason};
    }
    // What the real engine's last step does: what took the name meanwhile
    // is replaced, or kept.
    struct stat there {};
    // lstat does not follow links, so even a symbolic link that points nowhere counts as taking
    // the name.
    if (commit == TargetCommit::kNew && ::lstat(target.c_str(), &there) == 0) return {ConversionFailure::kTargetExists};
    CConvertResult result;
    if (output.replayGain) result.loudness = std::make_shared<const CLoudness>(name);
    return result;
  }
  // The album's gain is its number among the engine's combined albums.
  std::optional<CAlbumGain> CombineAlbumGain(
      const std::vector<std::shared_ptr<const CTrackLoudness>>& tracks) override {
    std::lock_guard guard(m_engine.m_lock);
    AlbumCall call;
    // A null track is logged as an empty name, which keeps the others at their places in the
    // album.
    for (const std::shared_ptr<const CTrackLoudness>& track : tracks)
      call.measured.push_back(track ? ScriptedLoudnessOf(*track) : std::string());
    m_engine.m_albumGains.push_back(std::move(call));
    // The first album gets gain 0, the second 1; WriteAlbumGain turns the number back into an
    // index to find the album's log entry.
    return CAlbumGain{static_cast<double>(m_engine.m_albumGains.size() - 1), 0.0};
  }
  ConversionFailure WriteAlbumGain(const std::string& target, const CAlbumGain& album) override {
    std::lock_guard guard(m_engine.m_lock);
    if (m_stopped) return ConversionFailure::kStopped;
    // Logged before the failure is looked up, so a target whose write fails is listed too, while
    // one refused after a stop is not. A gain that CombineAlbumGain did not give out makes at()
    // throw.
    m_engine.m_albumGains.at(static_cast<std::size_t>(album.gain)).targets.push_back(target);
    const auto failure = m_engine.m_albumFailures.find(NameOf(target));
    return failure == m_engine.m_albumFailures.end() ? ConversionFailure::kNone : failure->second;
  }
  void Stop() override {
    std::lock_guard guard(m_engine.m_lock);
    m_stopped = true;
    // All workers wait on the same condition variable, so all are woken; those not stopped find
    // their condition still false and wait on.
    m_engine.m_changed.notify_all();
  }
  // Gives -1 when no conversion is waiting or no share is set for its source.
  double Progress() const override {
    std::lock_guard guard(m_engine.m_lock);
    auto share = m_engine.m_progress.find(m_current);
    return m_current.empty() || share == m_engine.m_progress.end() ? -1.0 : share->second;
  }

 private:
  CScriptedEngine& m_engine;
  // Under the engine's lock.
  bool m_stopped = false;
  // The source's file name while Convert waits, otherwise empty.
  std::string m_current;
};

std::vector<CScriptedEngine::Type> CScriptedEngine::DefaultTypes() {
  // The default must match a setting's name as built below: "V2" comes from quality 2, as "level
  // 5" does from level 5 for flac.
  Type mp3{"mp3", ".mp3", {}, "V2"};
  mp3.settings.push_back({"128 kBit/s, 44100 Hz, 立体声", 128, -1, 44100, 2});
  mp3.settings.push_back({"320 kBit/s, 48000 Hz, 立体声", 320, -1, 48000, 2});
  for (int quality = 0; quality <= 9; ++quality) mp3.settings.push_back({"V" + std::to_string(quality), 0, quality});
  Type flac{"flac", ".flac", {}, "level 5"};
  for (int level = 0; level <= 8; ++level) flac.settings.push_back({"level " + std::to_string(level), 0, level});
  return {mp3, flac};
}

int CScriptedEngine::PrepareConverter() {
  log.push_back("PrepareConverter");
  return 1;
}

std::vector<std::string> CScriptedEngine::OutputTypes() {
  std::vector<std::string> names{kRiffMp3Type};
  for (const Type& type : types) names.push_back(type.name);
  return names;
}

// The pointer leads into `types` and is good only until that vector changes. An unknown name gives
// null, which callers turn into an empty result.
const CScriptedEngine::Type* CScriptedEngine::FindType(const std::string& name) const {
  for (const Type& type : types)
    if (type.name == name) return &type;
  return nullptr;
}

std::vector<COutputSetting> CScriptedEngine::Settings(const std::string& type) {
  log.push_back("Settings " + type);
  if (type != kRiffMp3Type) {
    const Type* found = FindType(type);
    return found ? found->settings : std::vector<COutputSetting>();
  }
  // Built from `formats` on each call, so a test may change the list between calls.
  std::vector<COutputSetting> settings;
  for (const std::string& name : formats) settings.push_back({name});
  return settings;
}

std::string CScriptedEngine::DefaultSetting(const std::string& type) {
  if (type != kRiffMp3Type) {
    const Type* found = FindType(type);
    return found ? found->defaultSetting : std::string();
  }
  for (const std::string& name : formats)
    if (name == "128 kBit/s, 44100 Hz, 立体声") return name;
  return formats.empty() ? std::string() : formats.front();
}

std::string CScriptedEngine::TypeExtension(const std::string& type) {
  const Type* found = FindType(type);
  return found ? found->extension : std::string();
}

std::unique_ptr<CConvertWorker> CScriptedEngine::CreateWorker() {
  std::lock_guard guard(m_lock);
  ++m_workers;
  return std::make_unique<CWorker>(*this);
}

// Replaces the whole script, including counts not yet used up.
void CScriptedEngine::SetFailures(std::map<std::string, int> failures) {
  std::lock_guard guard(m_lock);
  m_failures = std::move(failures);
}

// Reasons alone make nothing fail; they are read only while SetFailures has a count left for the
// same name.
void CScriptedEngine::SetFailureReasons(const std::string& name, std::vector<ConversionFailure> failures) {
  std::lock_guard guard(m_lock);
  m_reasons[name] = std::move(failures);
}

void CScriptedEngine::SetAlbumGainFailure(const std::string& name, ConversionFailure failure) {
  std::lock_guard guard(m_lock);
  m_albumFailures[name] = failure;
}

// Adds to the names already held. No waiter is woken, since a new hold cannot end a wait; a
// conversion already past its waits is not affected.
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
  // Works on the copy from Converts(), which takes the lock itself; locking here as well would
  // deadlock, as std::mutex is not recursive.
  for (const ConvertCall& call : Converts()) names.push_back(NameOf(call.source));
  return names;
}

std::vector<CScriptedEngine::AlbumCall> CScriptedEngine::AlbumGains() const {
  std::lock_guard guard(m_lock);
  std::vector<AlbumCall> albums = m_albumGains;
  // Written by any worker, in any order.
  for (AlbumCall& album : albums) std::sort(album.targets.begin(), album.targets.end());
  return albums;
}

std::string CScriptedEngine::ScriptedLoudnessOf(const CTrackLoudness& loudness) {
  const auto* scripted = dynamic_cast<const CLoudness*>(&loudness);
  return scripted ? scripted->source : std::string();
}

int CScriptedEngine::Stopped() const {
  std::lock_guard guard(m_lock);
  return m_stopped;
}

int CScriptedEngine::WorkersMade() const {
  std::lock_guard guard(m_lock);
  return m_workers;
}

// Scripts go by file name alone, so /a/x.wav and /b/x.wav share one entry.
std::string CScriptedEngine::NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void MakeFile(const std::filesystem::path& path, std::uintmax_t size) {
  std::filesystem::create_directories(path.parent_path());
  { std::ofstream file(path, std::ios::binary); }
  // The stream above is closed by its own block first. It emptied any earlier file, so the whole
  // size reads as zeros.
  std::filesystem::resize_file(path, size);
}

void RemoveContents(const std::filesystem::path& folder) {
  std::error_code error;
  // With the error code, a folder that cannot be opened yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    std::filesystem::remove_all(entry.path(), error);
}

CDeepTree::CDeepTree(const std::filesystem::path& folder, std::vector<std::string> names,
                     const std::set<std::size_t>& files)
    : m_folder(folder), m_names(std::move(names)) {
  int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Each step uses one name relative to the open parent, so the full path's length never matters.
  // With names a, b and files {1}, x.wav lands in a/b.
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
  // folders[0] is the outer folder and folders[d] the one named m_names[d - 1]; all stay open
  // until the way back up.
  std::vector<int> folders{::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (const std::string& name : m_names)
    folders.push_back(::openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Deepest first, since a folder can only be removed once empty. Where no x.wav was made, its
  // unlink simply fails.
  for (std::size_t depth = m_names.size(); depth > 0; --depth) {
    ::unlinkat(folders[depth], "x.wav", 0);
    ::close(folders[depth]);
    ::unlinkat(folders[depth - 1], m_names[depth - 1].c_str(), AT_REMOVEDIR);
  }
  ::close(folders[0]);
}

// Only joins text, so the result may be too long to open. Depth 0 is the first name, and `depth`
// must be below the number of names.
std::string CDeepTree::PathTo(std::size_t depth) const {
  std::string path = m_folder.string();
  for (std::size_t level = 0; level <= depth; ++level) path += "/" + m_names[level];
  return path;
}
