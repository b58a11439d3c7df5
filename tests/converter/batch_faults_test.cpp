// SPDX-License-Identifier: GPL-3.0-or-later
// The batch over the real engine when the world changes under it: the output
// folder lost between rows or while a row converts, sources deleted or cut
// short after the scan. Each failure shows in its row, the batch goes on,
// the window stays usable and nothing half-written is left behind.
#include "converter/CAudioConvertEngine.h"
#include "converter/CConverterWindow.h"

#include "RealEngineWindowTest.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

const QString kOk = QStringLiteral("OK");
const QString kFailed = QStringLiteral("失败");
const QString kAllDone = QStringLiteral("所有操作已完成!");

// The real engine on one worker, with a hook that runs on the worker before
// each call of Convert (the retry of a failed row counts as a call of its
// own).
class CHookedEngine final : public CConvertEngine {
 public:
  std::function<void(int call)> beforeConvert;

  int PrepareConverter() override { return m_real.PrepareConverter(); }
  std::vector<std::string> OutputTypes() override { return m_real.OutputTypes(); }
  std::vector<COutputSetting> Settings(const std::string& type) override { return m_real.Settings(type); }
  std::string DefaultSetting(const std::string& type) override { return m_real.DefaultSetting(type); }
  std::string TypeExtension(const std::string& type) override { return m_real.TypeExtension(type); }
  std::vector<std::string> MediaExtensions() override { return m_real.MediaExtensions(); }
  std::unique_ptr<CConvertWorker> CreateWorker() override {
    return std::make_unique<CHookedWorker>(*this, m_real.CreateWorker());
  }

 private:
  class CHookedWorker final : public CConvertWorker {
   public:
    CHookedWorker(CHookedEngine& engine, std::unique_ptr<CConvertWorker> real)
        : m_engine(engine), m_real(std::move(real)) {}
    CConvertResult Convert(const std::string& source, const std::string& target, const ConversionOutput& output,
                           TargetCommit commit) override {
      if (m_engine.beforeConvert) m_engine.beforeConvert(m_engine.m_calls);
      ++m_engine.m_calls;
      return m_real->Convert(source, target, output, commit);
    }
    std::optional<CAlbumGain> CombineAlbumGain(
        const std::vector<std::shared_ptr<const CTrackLoudness>>& tracks) override {
      return m_real->CombineAlbumGain(tracks);
    }
    ConversionFailure WriteAlbumGain(const std::string& target, const CAlbumGain& album) override {
      return m_real->WriteAlbumGain(target, album);
    }
    void Stop() override { m_real->Stop(); }
    double Progress() const override { return m_real->Progress(); }

   private:
    CHookedEngine& m_engine;
    std::unique_ptr<CConvertWorker> m_real;
  };

  CAudioConvertEngine m_real;
  std::atomic<int> m_calls = 0;  // on the one worker, read between batches
};

// "codec in container" as ffprobe reads a target, e.g. "mp3 in wav".
std::string ProbeKind(const fs::path& path) {
  QString codec, container;
  RunTool("ffprobe",
          {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name", "-of", "default=nw=1:nk=1",
           QString::fromStdString(path.string())},
          &codec);
  RunTool("ffprobe",
          {"-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1",
           QString::fromStdString(path.string())},
          &container);
  return codec.toStdString() + " in " + container.toStdString();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every entry of `folder`, hidden ones included, by name.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BatchFaultsTest : public RealEngineWindowTest {
 protected:
  void SetUp() override {
    RealEngineWindowTest::SetUp();
    fs::create_directories(Output());
  }
  void TearDown() override {
    m_window.reset();
    m_engine.reset();
    RealEngineWindowTest::TearDown();
  }

  fs::path Source() const { return Root() / "src"; }
  fs::path Output() const { return Root() / "out"; }

  // A window over the real engine whose job list holds the media of "src",
  // with "out" and ".mp3" chosen.
  void Open() {
    m_engine = std::make_unique<CHookedEngine>();
    m_window = std::make_unique<CConverterWindow>(*m_engine, m_browser);
    // One worker, so that the hook's calls come in row order.
    m_window->SetWorkerCount(1);
    ASSERT_GE(Control<QComboBox>("解码器组合框")->currentIndex(), 0);
    m_browser.answers.push_back(QString::fromStdString(Source().string()));
    Control<QPushButton>("源文件按钮")->click();
    ASSERT_TRUE(RunEventsUntil([&] { return !m_window->Scanning(); })) << "the scan did not end";
    Control<QLineEdit>("输出目录编辑框")->setText(QString::fromStdString(Output().string()));
    Control<QComboBox>("声道组合框")->setCurrentIndex(0);  // ".mp3"
  }
  template <typename T>
  T* Control(const char* name) const {
    return RealEngineWindowTest::Control<T>(*m_window, name);
  }
  // Runs a batch to its end.
  void Start() {
    Control<QPushButton>("确定按钮")->click();
    ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }, std::chrono::seconds(120)));
  }
  QString Status() const { return Control<QLabel>("提示标签")->text(); }
  std::vector<QString> States() const {
    std::vector<QString> states;
    for (int row = 0; row < m_window->JobList().rowCount(); ++row) states.push_back(m_window->JobList().Row(row).state);
    return states;
  }
  // The sources a.wav, b.wav... each a copy of one short tone.
  void MakeSources(const std::vector<std::string>& names, double seconds = 0.5) {
    const fs::path tone = Root() / "tone.wav";
    ASSERT_TRUE(MakeTone(tone, seconds));
    for (const std::string& name : names) {
      fs::create_directories(Source());
      fs::copy_file(tone, Source() / name, fs::copy_options::overwrite_existing);
    }
  }

  CScriptedBrowser m_browser;
  std::unique_ptr<CHookedEngine> m_engine;
  std::unique_ptr<CConverterWindow> m_window;
};

// How the output folder is lost after the first two rows, and how it comes
// back for a second batch.
struct FolderLoss {
  const char* name;
  // false when this machine cannot do it (a read-only mount needs the
  // right to mount).
  bool (*prepare)(const fs::path& output);
  void (*lose)(const fs::path& output);
  void (*restore)(const fs::path& output);
  void (*cleanUp)(const fs::path& output);
};

std::ostream& operator<<(std::ostream& out, const FolderLoss& loss) { return out << loss.name; }

bool NothingToPrepare(const fs::path&) { return true; }
void NothingToCleanUp(const fs::path&) {}
void Recreate(const fs::path& output) {
  fs::remove(output);
  fs::create_directory(output);
}

// Root ignores permission bits, so for root the folder is a small tmpfs of
// its own that is remounted read-only; anyone else gets the folder's write
// bits taken away.
bool MountTmpfs(const fs::path& output) {
  if (::geteuid() != 0) return true;
  return ::mount("tmpfs", output.c_str(), "tmpfs", 0, "size=8m,mode=0755") == 0;
}
void MakeReadOnly(const fs::path& output) {
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(output.c_str(), 0555), 0);
    return;
  }
  ASSERT_EQ(::mount(nullptr, output.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=8m"), 0) << errno;
}
void MakeWritable(const fs::path& output) {
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(output.c_str(), 0755), 0);
    return;
  }
  ASSERT_EQ(::mount(nullptr, output.c_str(), nullptr, MS_REMOUNT, "size=8m"), 0) << errno;
}
void Unmount(const fs::path& output) {
  if (::geteuid() == 0)
    ::umount2(output.c_str(), MNT_DETACH);
  else
    ::chmod(output.c_str(), 0755);
}

const FolderLoss kFolderLosses[] = {
    {"Removed", NothingToPrepare, [](const fs::path& output) { fs::remove_all(output); }, Recreate, NothingToCleanUp},
    {"ReplacedByAFile", NothingToPrepare,
     [](const fs::path& output) {
       fs::remove_all(output);
       std::ofstream(output) << "not a folder";
     },
     Recreate, NothingToCleanUp},
    {"MadeReadOnly", MountTmpfs, MakeReadOnly, MakeWritable, Unmount},
};

class OutputFolderLossTest : public BatchFaultsTest, public ::testing::WithParamInterface<FolderLoss> {
 protected:
  void TearDown() override {
    if (m_prepared) GetParam().cleanUp(Output());
    BatchFaultsTest::TearDown();
  }
  bool m_prepared = false;
};

TEST_P(OutputFolderLossTest, RemainingRowsFailAndTheWindowGoesOn) {
  const FolderLoss& loss = GetParam();
  if (!loss.prepare(Output())) GTEST_SKIP() << "this machine cannot mount a tmpfs: " << errno;
  m_prepared = true;
  MakeSources({"a.wav", "b.wav", "c.wav", "d.wav"});
  Open();
  ASSERT_EQ(m_window->JobList().rowCount(), 4);
  m_engine->beforeConvert = [&](int call) {
    if (call == 2)  // rows a and b are done
      loss.lose(Output());
  };
  Start();
  m_engine->beforeConvert = nullptr;

  EXPECT_EQ(States(), (std::vector<QString>{kOk, kOk, kFailed, kFailed}));
  EXPECT_EQ(Status(), kAllDone + QStringLiteral(" 失败: 2"));
  if (fs::is_directory(Output())) {
    // Only what the first rows wrote, no temporary file of the failed ones.
    EXPECT_EQ(Entries(Output()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(ProbeKind(Output() / "b.mp3"), "mp3 in wav");
  } else if (fs::exists(Output())) {
    EXPECT_EQ(ReadAll(Output()), "not a folder");
  }

  // The window is still there and works once the folder is back.
  loss.restore(Output());
  Start();
  EXPECT_EQ(States(), (std::vector<QString>{kOk, kOk, kOk, kOk}));
  EXPECT_EQ(Status(), kAllDone);
  EXPECT_EQ(Entries(Output()), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
  EXPECT_EQ(ProbeKind(Output() / "d.mp3"), "mp3 in wav");
}

INSTANTIATE_TEST_SUITE_P(Losses, OutputFolderLossTest, ::testing::ValuesIn(kFolderLosses),
                         [](const auto& test) { return std::string(test.param.name); });

// Removes `folder` as soon as the file `name` of `watched` is opened: the
// engine opens the source when it renders it, so the removal falls inside
// that row's conversion.
class CRemoveOnOpen {
 public:
  CRemoveOnOpen(const fs::path& watched, std::string name, const fs::path& folder)
      : m_folder(folder), m_name(std::move(name)) {
    m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, watched.c_str(), IN_OPEN) >= 0)
      m_thread = std::thread([this] { Watch(); });
  }
  ~CRemoveOnOpen() {
    StopWatching();
    if (m_fd >= 0) ::close(m_fd);
  }
  CRemoveOnOpen(const CRemoveOnOpen&) = delete;
  CRemoveOnOpen& operator=(const CRemoveOnOpen&) = delete;

  bool Watching() const { return m_thread.joinable(); }
  // Ends the watch, waiting for a removal under way to finish; true when
  // the folder was removed.
  bool StopWatching() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    return m_removed;
  }

 private:
  void Watch() {
    alignas(inotify_event) char buffer[4096];
    while (!m_stop) {
      pollfd ready{m_fd, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::string(event->name) == m_name) {
          std::error_code ec;
          fs::remove_all(m_folder, ec);
          m_removed = true;
          return;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  fs::path m_folder;
  std::string m_name;
  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_removed{false};
  std::thread m_thread;
};

TEST_F(BatchFaultsTest, OutputFolderRemovedWhileARowConverts) {
  MakeSources({"a.wav", "c.wav"});
  // Long enough that its conversion is still running when the folder goes.
  ASSERT_TRUE(MakeTone(Source() / "b.wav", 30));
  Open();
  ASSERT_EQ(m_window->JobList().rowCount(), 3);
  CRemoveOnOpen remover(Source(), "b.wav", Output());
  ASSERT_TRUE(remover.Watching());
  Start();

  EXPECT_TRUE(remover.StopWatching());
  EXPECT_EQ(States(), (std::vector<QString>{kOk, kFailed, kFailed}));
  EXPECT_EQ(Status(), kAllDone + QStringLiteral(" 失败: 2"));
  // Nothing brought the folder back to leave a file in it.
  EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(BatchFaultsTest, SourcesGoneOrCutShortAfterTheScanFailTheirRowsOnly) {
  MakeSources({"a.wav", "b.wav", "c.wav", "d.wav", "f.wav"});
  ASSERT_TRUE(MakeTone(Source() / "e.mp3", 0.5, {"-c:a", "libmp3lame"}));
  Open();
  ASSERT_EQ(m_window->JobList().rowCount(), 6);
  // A target that an earlier run left for the row that goes missing.
  std::ofstream(Output() / "b.mp3") << "old target";

  fs::remove(Source() / "b.wav");
  fs::resize_file(Source() / "c.wav", 0);
  fs::resize_file(Source() / "d.wav", 20);  // inside its RIFF header
  fs::resize_file(Source() / "e.mp3", 0);
  Start();

  EXPECT_EQ(States(), (std::vector<QString>{kOk, kFailed, kFailed, kFailed, kFailed, kOk}));
  EXPECT_EQ(Status(), kAllDone + QStringLiteral(" 失败: 4"));
  EXPECT_EQ(Entries(Output()), (std::vector<std::string>{"a.mp3", "b.mp3", "f.mp3"}));
  EXPECT_EQ(ReadAll(Output() / "b.mp3"), "old target");
  EXPECT_EQ(ProbeKind(Output() / "f.mp3"), "mp3 in wav");
}

// A pipe never ends unless its writer says so: a source that became one
// after the scan must fail its row, not hold the batch for ever.
TEST_F(BatchFaultsTest, ASourceReplacedByAPipeFailsItsRow) {
  MakeSources({"a.wav", "b.wav", "c.wav"});
  Open();
  ASSERT_EQ(m_window->JobList().rowCount(), 3);
  fs::remove(Source() / "b.wav");
  ASSERT_EQ(::mkfifo((Source() / "b.wav").c_str(), 0600), 0);
  Start();

  EXPECT_EQ(States(), (std::vector<QString>{kOk, kFailed, kOk}));
  EXPECT_EQ(Entries(Output()), (std::vector<std::string>{"a.mp3", "c.mp3"}));
}

// Closing the window while rows convert stops them at once on the real
// engine: the window closes, an existing target is as it was and nothing
// half-written is left beside it.
TEST_F(BatchFaultsTest, ClosingTheWindowMidConversionLeavesNothingBehind) {
  MakeSources({"a.wav", "b.wav"}, 300.0);
  Open();
  m_window->SetWorkerCount(2);
  m_window->show();
  std::ofstream(Output() / "a.mp3") << "old target";
  Control<QPushButton>("确定按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] {
    const QString state = m_window->JobList().Row(0).state;
    return state.startsWith(QStringLiteral("转换中 ")) && state != QStringLiteral("转换中 0%");
  })) << "row a was not seen converting";
  m_window->close();
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->isVisible(); })) << "the window did not close";
  EXPECT_FALSE(m_window->BatchRunning());
  EXPECT_EQ(States(), (std::vector<QString>{QString(), QString()}));
  EXPECT_EQ(Entries(Output()), std::vector<std::string>{"a.mp3"});
  EXPECT_EQ(ReadAll(Output() / "a.mp3"), "old target");
}

}  // namespace
