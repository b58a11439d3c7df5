// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted stand-ins for the converter window's engine and browser, the Qt
// application the window tests need, and small file and waiting helpers.
#pragma once

#include "converter/CConvertEngine.h"
#include "converter/CFolderBrowser.h"
#include "tests/support/RunEventsUntil.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <QApplication>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// One QApplication for the whole test program (offscreen, set by CTest),
// unless the program's main made one.
inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "converter_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

// The window's settings in a folder of this object's own: XDG_CONFIG_HOME
// points there while it lives, so that no test reads or writes the user's
// settings and each starts from none.
class CPrivateSettings {
 public:
  CPrivateSettings() : m_environment("XDG_CONFIG_HOME", m_folder.Path("config")) {}
  // The file the window keeps them in.
  std::filesystem::path File() const { return m_folder / "config/audiotools/converter.conf"; }

 private:
  TemporaryFolder m_folder;
  ScopedEnvironment m_environment;
};

class CScriptedBrowser final : public CFolderBrowser {
 public:
  struct Request {
    QString title;
    Choice choice;
  };

  std::deque<QString> answers;  // an empty text answers "cancelled"
  std::vector<Request> requests;

  QString Browse(QWidget*, const QString& title, Choice choice) override {
    requests.push_back({title, choice});
    if (answers.empty()) return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// An engine whose workers convert nothing: each Convert is logged, may be
// held until the test lets it go (or the batch stops it), and gives what
// the failure script says (kOther unless a reason is scripted); otherwise,
// with TargetCommit::kNew, kTargetExists when something has the target's
// name by then, as the real engine does. One whose output asks for
// ReplayGain measures its source (ScriptedLoudnessOf names it). Album gains
// are logged as combined and written, and a write gives what its script
// says. The script and the holds are
// set on the test's thread; the workers read them on theirs, so everything
// is under a lock.
class CScriptedEngine final : public CConvertEngine {
 public:
  struct ConvertCall {
    std::string source;
    std::string target;
    ConversionOutput output;
    TargetCommit commit;
  };
  // One album's gain, as combined: the sources whose loudness it was
  // combined from, in the album's order, and the targets it was written
  // into, sorted.
  struct AlbumCall {
    std::vector<std::string> measured;
    std::vector<std::string> targets;
  };
  struct Type {
    std::string name;
    std::string extension;
    std::vector<COutputSetting> settings;
    std::string defaultSetting;
  };

  // riff-mp3's settings, by name; its default is "128 kBit/s, 44100 Hz,
  // 立体声" when listed, else the first, as the real engine's.
  std::vector<std::string> formats;
  // The types after riff-mp3: an mp3 with two constant bit rates and
  // V0-V9 (default V2), and a flac with levels 0-8 (default level 5).
  std::vector<Type> types = DefaultTypes();
  // What the scan lists beyond the old extension test.
  std::vector<std::string> extensions = {"flac", "m4a", "ogg", "opus"};
  std::vector<std::string> log;  // the session thread's calls: "PrepareConverter", "Settings mp3"

  static std::vector<Type> DefaultTypes();

  int PrepareConverter() override;
  std::vector<std::string> OutputTypes() override;
  std::vector<COutputSetting> Settings(const std::string& type) override;
  std::string DefaultSetting(const std::string& type) override;
  std::string TypeExtension(const std::string& type) override;
  std::vector<std::string> MediaExtensions() override { return extensions; }
  std::unique_ptr<CConvertWorker> CreateWorker() override;

  // Failures still to give per source file name; a negative count fails
  // every call.
  void SetFailures(std::map<std::string, int> failures);
  // The classes of fault the failures of source file `name` give, one per
  // failure in turn, the last for every later one.
  void SetFailureReasons(const std::string& name, std::vector<ConversionFailure> failures);
  // What writing the album gain into the target named `name` gives.
  void SetAlbumGainFailure(const std::string& name, ConversionFailure failure);
  // Holds the conversions of these source file names until released.
  void Hold(const std::set<std::string>& names);
  void Release(const std::string& name);
  // Holds every conversion for `time` (or until stopped).
  void HoldEveryConversionFor(std::chrono::milliseconds time);
  // The share a held conversion of `name` reports.
  void SetProgress(const std::string& name, double share);

  std::vector<ConvertCall> Converts() const;
  // The file names of the sources converted, in call order.
  std::vector<std::string> ConvertedNames() const;
  std::vector<AlbumCall> AlbumGains() const;
  // Conversions that a stop ended.
  int Stopped() const;
  int WorkersMade() const;

  // The file name of the source a scripted loudness was measured in.
  static std::string ScriptedLoudnessOf(const CTrackLoudness& loudness);

 private:
  class CWorker;
  class CLoudness;

  static std::string NameOf(const std::string& path);
  const Type* FindType(const std::string& name) const;

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<std::string, int> m_failures;
  std::map<std::string, std::vector<ConversionFailure>> m_reasons;
  std::map<std::string, ConversionFailure> m_albumFailures;
  std::set<std::string> m_held;
  std::chrono::milliseconds m_holdEvery{0};
  std::map<std::string, double> m_progress;
  std::vector<ConvertCall> m_converts;
  std::vector<AlbumCall> m_albumGains;
  int m_stopped = 0;
  int m_workers = 0;
};

// Creates `path` (and its folders) holding `size` bytes; sizes past a few
// bytes are sparse.
void MakeFile(const std::filesystem::path& path, std::uintmax_t size = 0);

// Removes everything inside `folder` by the entries' bytes, so that names
// that are not UTF-8 go too.
void RemoveContents(const std::filesystem::path& folder);

// Makes the folders `names` one inside the other below `folder`, with an
// empty x.wav at each depth that `files` names, through descriptors, since
// their paths may be longer than the system opens; the destructor takes
// them away again the same way.
class CDeepTree {
 public:
  CDeepTree(const std::filesystem::path& folder, std::vector<std::string> names, const std::set<std::size_t>& files);
  ~CDeepTree();
  CDeepTree(const CDeepTree&) = delete;
  CDeepTree& operator=(const CDeepTree&) = delete;
  // The path of the folder at `depth`.
  std::string PathTo(std::size_t depth) const;

 private:
  std::filesystem::path m_folder;
  std::vector<std::string> m_names;
};
