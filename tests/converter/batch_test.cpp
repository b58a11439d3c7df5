// SPDX-License-Identifier: GPL-3.0-or-later
// The batch behind the start button, against a scripted engine on one and on
// four workers: which rows start in which order, the retry, the targets,
// the states and the end message, stop and close in the middle, and the
// window's liveness while conversions run.
#include "converter/CConverterWindow.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kFormats = {"8 kBit/s, 8000 Hz, 单声道", "128 kBit/s, 44100 Hz, 立体声"};

const QString kAllDone = QStringLiteral("所有操作已完成!");
const QString kOk = QStringLiteral("OK");
const QString kFailed = QStringLiteral("失败");
const QString kConverting = QStringLiteral("转换中");

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    fs::create_directories(Root() / "out");
  }
  // Names that are not UTF-8 are beyond QTemporaryDir, which removes by
  // text; the bytes remove them.
  void TearDown() override { RemoveContents(Root()); }

  // A window on `workers` workers whose job list holds `files` (relative to
  // the source folder "src"), with the output folder and ".mp3" set.
  void Open(const std::vector<std::string>& files, int workers = 1, std::vector<std::string> formats = kFormats) {
    for (const std::string& file : files) MakeFile(Root() / "src" / file);
    m_engine->formats = std::move(formats);
    m_window = std::make_unique<CConverterWindow>(*m_engine, m_browser);
    m_window->SetWorkerCount(workers);
    if (!files.empty()) {
      ChooseSource(Rooted("src"));
    }
    Control<QLineEdit>("输出目录编辑框")->setText(Rooted("out"));
    Control<QComboBox>("声道组合框")->setCurrentIndex(0);
  }
  template <typename T>
  T* Control(const char* name) const {
    return m_window->findChild<T*>(QString::fromUtf8(name));
  }
  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  QString Rooted(const std::string& relative) const { return QString::fromStdString((Root() / relative).string()); }
  std::string Out(const std::string& name) const { return Rooted("out").toStdString() + "/" + name; }
  void Start() { Control<QPushButton>("确定按钮")->click(); }
  // The source button, answered with `folder`, and its scan to its end.
  void ChooseSource(const QString& folder) {
    m_browser.answers.push_back(folder);
    Control<QPushButton>("源文件按钮")->click();
    WaitForScan();
  }
  void WaitForScan() {
    ASSERT_TRUE(RunEventsUntil([&] { return !m_window->Scanning(); })) << "the scan did not end";
  }
  // Starts a batch and waits for its end.
  void RunToEnd() {
    Start();
    ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); })) << "the batch did not end";
  }
  QString Status() const { return Control<QLabel>("提示标签")->text(); }
  std::vector<QString> States() const {
    std::vector<QString> states;
    for (int row = 0; row < m_window->JobList().rowCount(); ++row) states.push_back(m_window->JobList().Row(row).state);
    return states;
  }
  // The rows whose state says they are converting.
  std::vector<int> ConvertingRows() const {
    std::vector<int> rows;
    for (int row = 0; row < m_window->JobList().rowCount(); ++row)
      if (m_window->JobList().Row(row).state.startsWith(kConverting)) rows.push_back(row);
    return rows;
  }
  int SelectedRow() const {
    const QModelIndexList rows = Control<QTableView>("超级列表框")->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
  }
  bool ButtonsHeld() const {
    return !Control<QPushButton>("确定按钮")->isEnabled() && !Control<QPushButton>("源文件按钮")->isEnabled();
  }

  CPrivateSettings m_settings;
  QTemporaryDir m_dir;
  std::unique_ptr<CScriptedEngine> m_engine = std::make_unique<CScriptedEngine>();
  CScriptedBrowser m_browser;
  std::unique_ptr<CConverterWindow> m_window;
};

// The rules that hold whatever the number of workers.
class BatchRules : public BatchTest, public ::testing::WithParamInterface<int> {
 protected:
  int Workers() const { return GetParam(); }
};

TEST_P(BatchRules, ConvertsEveryRowOnceWithOneRetryThenFailed) {
  struct Case {
    const char* what;
    std::map<std::string, int> failures;
    std::vector<std::string> converted;  // in call order on one worker
    std::vector<QString> states;
    QString status;
  };
  const Case cases[] = {
      {"no failures", {}, {"a.wav", "b.wav", "c.wav"}, {kOk, kOk, kOk}, kAllDone},
      {"b fails once", {{"b.wav", 1}}, {"a.wav", "b.wav", "b.wav", "c.wav"}, {kOk, kOk, kOk}, kAllDone},
      {"b fails twice",
       {{"b.wav", 2}},
       {"a.wav", "b.wav", "b.wav", "c.wav"},
       {kOk, kFailed, kOk},
       kAllDone + QStringLiteral(" 失败: 1")},
      {"a fails once", {{"a.wav", 1}}, {"a.wav", "a.wav", "b.wav", "c.wav"}, {kOk, kOk, kOk}, kAllDone},
      {"all fail",
       {{"a.wav", -1}, {"b.wav", -1}, {"c.wav", -1}},
       {"a.wav", "a.wav", "b.wav", "b.wav", "c.wav", "c.wav"},
       {kFailed, kFailed, kFailed},
       kAllDone + QStringLiteral(" 失败: 3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_window.reset();
    m_engine = std::make_unique<CScriptedEngine>();
    Open({"a.wav", "b.wav", "c.wav"}, Workers());
    m_engine->SetFailures(c.failures);
    RunToEnd();
    std::vector<std::string> converted = m_engine->ConvertedNames();
    std::vector<std::string> expected = c.converted;
    if (Workers() > 1) {
      // The workers' calls interleave; each row's count still holds.
      std::sort(converted.begin(), converted.end());
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(converted, expected);
    EXPECT_EQ(States(), c.states);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(SelectedRow(), 2) << "the cursor ends on the last row started";
    for (const auto& call : m_engine->Converts()) {
      EXPECT_EQ(call.output.type, kRiffMp3Type);
      EXPECT_EQ(call.output.setting, "128 kBit/s, 44100 Hz, 立体声");
      EXPECT_FALSE(call.output.replayGain);
    }
    EXPECT_EQ(m_engine->WorkersMade(), std::min(Workers(), 3));
  }
}

// Each worker takes the next row in list order when its conversion ends,
// whichever conversion that is.
TEST_P(BatchRules, RowsStartInListOrder) {
  const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav"};
  Open(names, Workers());
  m_engine->Hold({names.begin(), names.end()});
  Start();
  std::vector<bool> released(names.size(), false);
  // Rows end in an order of their own; the rows converting are always the
  // first unfinished ones.
  for (int next : {2, 0, 5, 1, 3, 6, 4}) {
    std::vector<int> expected;
    const int finished = static_cast<int>(std::count(released.begin(), released.end(), true));
    for (int row = 0; row < static_cast<int>(names.size()) && row < finished + Workers(); ++row)
      if (!released[static_cast<std::size_t>(row)]) expected.push_back(row);
    ASSERT_TRUE(RunEventsUntil([&] { return ConvertingRows() == expected; }))
        << "converting: " << ::testing::PrintToString(ConvertingRows())
        << " expected: " << ::testing::PrintToString(expected);
    if (std::find(expected.begin(), expected.end(), next) == expected.end())
      continue;  // not started yet: released with the later ones
    m_engine->Release(names[static_cast<std::size_t>(next)]);
    released[static_cast<std::size_t>(next)] = true;
  }
  for (const std::string& name : names) m_engine->Release(name);
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));
  EXPECT_EQ(States(), std::vector<QString>(names.size(), kOk));
}

// Same-named sources get " (2)", " (3)"... in row order, a failed row's
// name included, so the names never depend on the order rows end in.
TEST_P(BatchRules, SameNamedSourcesClaimNumberedTargetsInRowOrder) {
  Open({"one/song.wav", "three/song.wav", "two/song.mp3", "two/song.wav"}, Workers());
  m_engine->SetFailures({{"song.mp3", 2}});
  for (int batch = 0; batch < 2; ++batch) {
    SCOPED_TRACE(batch);
    RunToEnd();
    std::map<std::string, std::string> targets;
    for (const auto& call : m_engine->Converts())
      targets[fs::path(call.source).parent_path().filename().string() + "/" +
              fs::path(call.source).filename().string()] = call.target;
    EXPECT_EQ(targets, (std::map<std::string, std::string>{{"one/song.wav", Out("song.mp3")},
                                                           {"three/song.wav", Out("song (2).mp3")},
                                                           {"two/song.mp3", Out("song (3).mp3")},
                                                           {"two/song.wav", Out("song (4).mp3")}}));
  }
}

// Stop ends the running conversions at once and starts no more: the rows
// that did not finish are empty again and the status says how many were
// done.
TEST_P(BatchRules, StopInTheMiddleEndsEveryRunningConversion) {
  const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav"};
  Open(names, Workers());
  m_engine->Hold({names.begin() + 1, names.end()});
  Start();
  std::vector<int> running;
  for (int row = 1; row <= Workers(); ++row) running.push_back(row);
  ASSERT_TRUE(RunEventsUntil([&] { return ConvertingRows() == running; }));
  QPushButton* stop = Control<QPushButton>("停止按钮");
  EXPECT_FALSE(stop->isHidden());
  EXPECT_TRUE(ButtonsHeld());
  stop->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));

  std::vector<QString> states(names.size(), QString());
  states[0] = kOk;
  EXPECT_EQ(States(), states);
  EXPECT_EQ(Status(), QStringLiteral("已停止, 已完成 1/7"));
  EXPECT_EQ(m_engine->Stopped(), Workers());
  EXPECT_EQ(m_engine->Converts().size(), static_cast<std::size_t>(1 + Workers())) << "no retry, no new start";
  EXPECT_TRUE(stop->isHidden());
  EXPECT_FALSE(ButtonsHeld());
}

// Closing the window in the middle stops the batch the same way; the window
// closes once the workers are done.
TEST_P(BatchRules, CloseInTheMiddleStopsTheBatchBeforeTheWindowCloses) {
  const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"};
  Open(names, Workers());
  m_window->show();
  m_engine->Hold({names.begin(), names.end()});
  Start();
  ASSERT_TRUE(RunEventsUntil([&] { return static_cast<int>(ConvertingRows().size()) == Workers(); }));
  m_window->close();
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->isVisible(); })) << "the window did not close";
  EXPECT_FALSE(m_window->BatchRunning());
  EXPECT_EQ(States(), std::vector<QString>(names.size(), QString()));
  EXPECT_EQ(m_engine->Stopped(), Workers());
  EXPECT_EQ(m_engine->Converts().size(), static_cast<std::size_t>(Workers()));
}

// Where each row goes with the tree kept or flattened, and what becomes of
// a target that exists: kept when it is not older than its source, numbered
// past it, or replaced. Names are claimed in row order before any worker
// starts, so they are the same on any number of workers.
TEST_P(BatchRules, KeepTreeAndExistingTargetsRulesAsATable) {
  const std::vector<std::string> files = {"one/song.wav", "two/deep/tune.flac", "two/song.mp3", "two/song.wav",
                                          "top.mp3"};
  struct Case {
    const char* what;
    bool keepTree;
    int existing;                      // the item of 已存在文件_组合框
    std::vector<std::string> targets;  // by row, below the output folder
    std::vector<QString> states;
  };
  const QString kSkipped = QStringLiteral("已跳过");
  const Case cases[] = {
      {"flat, overwrite",
       false,
       0,
       {"song.mp3", "tune.mp3", "song (2).mp3", "song (3).mp3", "top.mp3"},
       {kOk, kOk, kOk, kOk, kOk}},
      {"flat, skip",
       false,
       1,
       {"song.mp3", "tune.mp3", "song (2).mp3", "song (3).mp3", "top.mp3"},
       {kSkipped, kOk, kOk, kOk, kOk}},
      {"flat, new name",
       false,
       2,
       {"song (2).mp3", "tune.mp3", "song (3).mp3", "song (4).mp3", "top (2).mp3"},
       {kOk, kOk, kOk, kOk, kOk}},
      {"tree, overwrite",
       true,
       0,
       {"one/song.mp3", "two/deep/tune.mp3", "two/song.mp3", "two/song (2).mp3", "top.mp3"},
       {kOk, kOk, kOk, kOk, kOk}},
      {"tree, skip",
       true,
       1,
       {"one/song.mp3", "two/deep/tune.mp3", "two/song.mp3", "two/song (2).mp3", "top.mp3"},
       {kSkipped, kOk, kOk, kOk, kOk}},
      {"tree, new name",
       true,
       2,
       {"one/song (2).mp3", "two/deep/tune.mp3", "two/song.mp3", "two/song (2).mp3", "top (2).mp3"},
       {kOk, kOk, kOk, kOk, kOk}},
  };
  const auto now = fs::file_time_type::clock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_window.reset();
    m_engine = std::make_unique<CScriptedEngine>();
    RemoveContents(Root());
    fs::create_directories(Root() / "out");
    Open(files, Workers());
    for (const std::string& file : files) fs::last_write_time(Root() / "src" / file, now - std::chrono::hours(1));
    // Targets of earlier runs: two newer than their sources, one older.
    for (const char* newer : {"song.mp3", "one/song.mp3"}) {
      MakeFile(Root() / "out" / newer);
      fs::last_write_time(Root() / "out" / newer, now);
    }
    MakeFile(Root() / "out/top.mp3");
    fs::last_write_time(Root() / "out/top.mp3", now - std::chrono::hours(2));
    Control<QCheckBox>("保留目录结构_复选框")->setChecked(c.keepTree);
    Control<QComboBox>("已存在文件_组合框")->setCurrentIndex(c.existing);
    RunToEnd();

    std::map<std::string, std::string> converted;  // source below src -> target below out
    for (const auto& call : m_engine->Converts())
      converted[call.source.substr(static_cast<std::size_t>(Rooted("src").size()) + 1)] =
          call.target.substr(static_cast<std::size_t>(Out("").size()));
    std::map<std::string, std::string> expected;
    for (std::size_t row = 0; row < files.size(); ++row)
      if (c.states[row] == kOk) expected[files[row]] = c.targets[row];
    EXPECT_EQ(converted, expected);
    EXPECT_EQ(States(), c.states);
    if (c.keepTree) {
      EXPECT_TRUE(fs::is_directory(Root() / "out/two/deep")) << "the folders a target needs are made";
    }
  }
}

// A tree kept below an output folder that went away fails its rows: the
// batch makes the folders below the output folder, never that folder.
TEST_F(BatchTest, AKeptTreeNeverMakesTheOutputFolderAgain) {
  Open({"a/x.wav", "a/y.wav"});
  Control<QCheckBox>("保留目录结构_复选框")->setChecked(true);
  m_engine->Hold({"x.wav"});
  Start();
  ASSERT_TRUE(RunEventsUntil([&] { return m_engine->Converts().size() == 1; }));
  fs::remove_all(Root() / "out");
  m_engine->Release("x.wav");
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));
  EXPECT_EQ(States(), (std::vector<QString>{kOk, kFailed}));
  EXPECT_EQ(m_engine->Converts().size(), 1u) << "y had nowhere to go";
  EXPECT_FALSE(fs::exists(Root() / "out"));
}

INSTANTIATE_TEST_SUITE_P(Workers, BatchRules, ::testing::Values(1, 4),
                         [](const auto& test) { return std::to_string(test.param) + "Workers"; });

// A row that fails while others convert fails alone: the others go on and
// end well, and the end message counts it.
TEST_F(BatchTest, ARowThatFailsWhileOthersRunFailsAlone) {
  Open({"a.wav", "b.wav", "c.wav", "d.wav"}, 4);
  m_engine->Hold({"a.wav", "c.wav", "d.wav"});
  m_engine->SetFailures({{"b.wav", 2}});
  Start();
  // The held rows cannot end, so b fails while they convert; the last of
  // them may only show as converting in a later report than b's failure.
  EXPECT_TRUE(RunEventsUntil([&] {
    return States()[1] == kFailed && ConvertingRows() == std::vector<int>{0, 2, 3};
  })) << "converting: "
      << ::testing::PrintToString(ConvertingRows());
  for (const char* name : {"a.wav", "c.wav", "d.wav"}) m_engine->Release(name);
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));
  EXPECT_EQ(States(), (std::vector<QString>{kOk, kFailed, kOk, kOk}));
  EXPECT_EQ(Status(), kAllDone + QStringLiteral(" 失败: 1"));
  const std::vector<std::string> names = m_engine->ConvertedNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "b.wav"), 2);
}

// A row that did not convert says why, in its reason column and as its
// state's tooltip; a stop's rows say that they were stopped; the next batch
// starts every row without a reason.
TEST_F(BatchTest, ARowSaysWhyItDidNotConvert) {
  Open({"a.wav", "b.wav", "c.wav"});
  m_engine->SetFailures({{"b.wav", -1}, {"c.wav", -1}});
  m_engine->SetFailureReasons("b.wav", {ConversionFailure::kDiskFull});
  RunToEnd();
  const CJobListModel& jobs = m_window->JobList();
  const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
    return jobs.data(jobs.index(row, column), role).toString();
  };
  EXPECT_EQ(States(), (std::vector<QString>{kOk, kFailed, kFailed}));
  const QString reasons[] = {QString(), QStringLiteral("磁盘已满"), QStringLiteral("转换失败")};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(cell(row, CJobListModel::kReason), reasons[row]) << row;
    EXPECT_EQ(cell(row, CJobListModel::kState, Qt::ToolTipRole), reasons[row]) << row;
  }

  m_engine->SetFailures({});
  m_engine->Hold({"a.wav", "b.wav", "c.wav"});
  Start();
  ASSERT_TRUE(RunEventsUntil([&] { return ConvertingRows() == std::vector<int>{0}; }));
  EXPECT_EQ(cell(1, CJobListModel::kReason), QString()) << "a new batch starts without reasons";
  Control<QPushButton>("停止按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));
  EXPECT_EQ(States(), std::vector<QString>(3, QString()));
  EXPECT_EQ(cell(0, CJobListModel::kReason), QStringLiteral("已停止"));
  EXPECT_EQ(cell(0, CJobListModel::kState, Qt::ToolTipRole), QStringLiteral("已停止"));
  EXPECT_EQ(cell(1, CJobListModel::kReason), QString()) << "never started";

  for (const char* name : {"a.wav", "b.wav", "c.wav"}) m_engine->Release(name);
  RunToEnd();
  for (int row = 0; row < 3; ++row) EXPECT_EQ(cell(row, CJobListModel::kReason), QString()) << row;
}

// While a row converts it reads "转换中", with its percentage once the
// engine can tell it; the cursor is on it, the status line counts the rows
// and the progress bar weighs each row by its size.
TEST_F(BatchTest, ARowShowsItsProgressWhileItConverts) {
  Open({});
  MakeFile(Root() / "src" / "a.wav", 3000);
  MakeFile(Root() / "src" / "b.wav", 1000);
  ChooseSource(Rooted("src"));
  m_engine->Hold({"a.wav"});
  Start();
  ASSERT_TRUE(RunEventsUntil([&] { return States()[0] == kConverting; }));
  EXPECT_EQ(States()[1], QString());
  EXPECT_EQ(SelectedRow(), 0);
  EXPECT_TRUE(ButtonsHeld());
  EXPECT_TRUE(Control<QProgressBar>("进度条")->isVisibleTo(m_window.get()));
  EXPECT_TRUE(Status().startsWith(QStringLiteral("正在转换: 已完成 0/2, 已用 0:0"))) << Status().toStdString();
  EXPECT_TRUE(Status().endsWith(QStringLiteral(", 剩余 --:--"))) << Status().toStdString();

  m_engine->SetProgress("a.wav", 0.37);
  ASSERT_TRUE(RunEventsUntil([&] { return States()[0] == QStringLiteral("转换中 37%"); }));
  // Three quarters of the bytes are a's: 0.37 * 0.75 of the batch.
  EXPECT_NEAR(Control<QProgressBar>("进度条")->value(), 0.37 * 0.75 * 1000, 1.0);
  EXPECT_FALSE(Status().endsWith(QStringLiteral("--:--")));

  m_engine->Release("a.wav");
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));
  EXPECT_EQ(States(), (std::vector<QString>{kOk, kOk}));
  EXPECT_EQ(Control<QProgressBar>("进度条")->value(), 1000);
  EXPECT_EQ(Status(), kAllDone);
  EXPECT_FALSE(ButtonsHeld());
}

// The window's thread only reads the batch's report: while a conversion
// blocks, the window still handles what is posted to it at once.
TEST_F(BatchTest, TheWindowAnswersWhileAConversionBlocks) {
  Open({"a.wav"});
  m_engine->HoldEveryConversionFor(std::chrono::seconds(2));
  Start();
  ASSERT_TRUE(RunEventsUntil([&] { return m_engine->Converts().size() == 1; }));
  QElapsedTimer posted;
  qint64 handledAfter = -1;
  posted.start();
  QTimer::singleShot(0, m_window.get(), [&] { handledAfter = posted.elapsed(); });
  ASSERT_TRUE(RunEventsUntil([&] { return handledAfter >= 0; }));
  EXPECT_LE(handledAfter, 100);
  EXPECT_TRUE(m_window->BatchRunning()) << "the conversion did not block";
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));
  EXPECT_EQ(States(), std::vector<QString>{kOk});
}

// The engine is prepared once, on the window's thread, before the workers
// start; no more workers are made than there are rows.
TEST_F(BatchTest, PreparesTheEngineOnceBeforeAnyWorker) {
  Open({"a.wav", "b.wav"}, 8);
  const std::size_t before = m_engine->log.size();
  RunToEnd();
  ASSERT_EQ(m_engine->log.size(), before + 1);
  EXPECT_EQ(m_engine->log.back(), "PrepareConverter");
  EXPECT_EQ(m_engine->WorkersMade(), 2);
}

TEST_F(BatchTest, AClickOnARowDuringTheBatchDoesNotRedirectIt) {
  Open({"a.wav", "b.wav", "c.wav"});
  m_engine->Hold({"a.wav"});
  Start();
  ASSERT_TRUE(RunEventsUntil([&] { return ConvertingRows() == std::vector<int>{0}; }));
  QTableView* list = Control<QTableView>("超级列表框");
  list->selectionModel()->select(list->model()->index(2, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_engine->Release("a.wav");
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));
  EXPECT_EQ(m_engine->ConvertedNames(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
}

TEST_F(BatchTest, TargetsAreOutputFolderBaseNameAndChosenExtension) {
  Open({"clip.mpeg", "mp3", "song.wav"});
  RunToEnd();
  std::vector<CScriptedEngine::ConvertCall> converts = m_engine->Converts();
  ASSERT_EQ(converts.size(), 3u);
  EXPECT_EQ(converts[0].target, Out("clip..mp3"));
  EXPECT_EQ(converts[1].target, Out(".mp3"));
  EXPECT_EQ(converts[2].target, Out("song.mp3"));

  Control<QComboBox>("声道组合框")->setCurrentIndex(-1);  // no extension
  RunToEnd();
  converts = m_engine->Converts();
  ASSERT_EQ(converts.size(), 6u);
  EXPECT_EQ(converts[5].target, Out("song"));
}

TEST_F(BatchTest, TheOutputFolderIsTheOneCheckedAtTheStart) {
  Open({"a.wav", "b.wav"});
  m_engine->Hold({"a.wav"});
  Start();
  ASSERT_TRUE(RunEventsUntil([&] { return m_engine->Converts().size() == 1; }));
  Control<QLineEdit>("输出目录编辑框")->setText(QString());
  m_engine->Release("a.wav");
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); }));
  ASSERT_EQ(m_engine->Converts().size(), 2u);
  EXPECT_EQ(m_engine->Converts()[1].target, Out("b.mp3"));
}

TEST_F(BatchTest, TheRootFolderAsOutputKeepsBothSlashes) {
  Open({"song.wav"});
  Control<QLineEdit>("输出目录编辑框")->setText(QStringLiteral("/"));
  RunToEnd();
  ASSERT_EQ(m_engine->Converts().size(), 1u);
  EXPECT_EQ(m_engine->Converts()[0].target, "//song.mp3");
}

// A source whose name is not UTF-8 keeps its bytes: its size shows, the
// engine gets its path as it is, and its target is made of its own bytes.
TEST_F(BatchTest, ANameThatIsNotUtf8KeepsItsBytesToTheEngine) {
  const std::string latin1 = "caf\xe9.mp3";
  const std::string gbk = "\xb8\xe8\xc7\xfa.wav";  // 歌曲 in GBK
  MakeFile(Root() / "src" / latin1, 1234);
  MakeFile(Root() / "src" / gbk, 5000000);
  Open({});
  ChooseSource(Rooted("src"));
  ASSERT_EQ(m_window->JobList().rowCount(), 2);
  const CJobRow& first = m_window->JobList().Row(0);  // "c" sorts before the high bytes
  const CJobRow& second = m_window->JobList().Row(1);
  EXPECT_EQ(first.nativePath.toStdString(), Rooted("src").toStdString() + "/" + latin1);
  EXPECT_EQ(first.size, QStringLiteral("0.001234/M"));
  EXPECT_TRUE(first.name.startsWith(QStringLiteral("caf")));
  EXPECT_EQ(second.nativePath.toStdString(), Rooted("src").toStdString() + "/" + gbk);
  EXPECT_EQ(second.size, QStringLiteral("5/M"));

  RunToEnd();
  const std::vector<CScriptedEngine::ConvertCall> converts = m_engine->Converts();
  ASSERT_EQ(converts.size(), 2u);
  EXPECT_EQ(converts[0].source, first.nativePath.toStdString());
  EXPECT_EQ(converts[0].target, Out("caf\xe9.mp3"));
  EXPECT_EQ(converts[1].source, second.nativePath.toStdString());
  EXPECT_EQ(converts[1].target, Out("\xb8\xe8\xc7\xfa.mp3"));
}

TEST_F(BatchTest, ASecondBatchConvertsEveryRowAgain) {
  Open({"a.wav", "b.wav"});
  RunToEnd();
  RunToEnd();
  EXPECT_EQ(m_engine->ConvertedNames(), (std::vector<std::string>{"a.wav", "b.wav", "a.wav", "b.wav"}));
  EXPECT_EQ(Status(), kAllDone);
}

// Nothing to convert is said, not reported as done.
TEST_F(BatchTest, AnEmptyListConvertsNothingAndSaysSo) {
  Open({});
  Start();
  EXPECT_FALSE(m_window->BatchRunning());
  EXPECT_TRUE(m_engine->Converts().empty());
  EXPECT_EQ(Status(), QStringLiteral("没有可转换的文件"));
}

// A source typed into its box is scanned on Enter, and by the start button
// when the list was not filled from it; one the list came from is not
// scanned again.
TEST_F(BatchTest, ATypedSourceIsScannedOnEnterOrByTheStartButton) {
  MakeFile(Root() / "first/a.wav");
  MakeFile(Root() / "second/b.flac");
  MakeFile(Root() / "second/c.txt");
  Open({});
  QLineEdit* source = Control<QLineEdit>("源文件编辑框");
  source->setText(Rooted("first"));
  QMetaObject::invokeMethod(source, "returnPressed");
  WaitForScan();
  ASSERT_EQ(m_window->JobList().rowCount(), 1);
  EXPECT_EQ(m_window->JobList().Row(0).nativePath.toStdString(), Rooted("first").toStdString() + "/a.wav");

  source->setText(Rooted("second"));  // typed, no Enter
  RunToEnd();
  ASSERT_EQ(m_window->JobList().rowCount(), 1);
  EXPECT_EQ(m_engine->ConvertedNames(), std::vector<std::string>{"b.flac"});
  EXPECT_EQ(m_engine->Converts()[0].target, Out("b.mp3"));

  MakeFile(Root() / "second/d.wav");
  RunToEnd();  // the list came from this text: converted as it is
  EXPECT_EQ(m_engine->ConvertedNames(), (std::vector<std::string>{"b.flac", "b.flac"}));

  source->setText(Rooted("nothing here"));
  Start();
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); })) << "its scan did not end";
  EXPECT_EQ(m_window->JobList().rowCount(), 0);
  EXPECT_EQ(Status(), QStringLiteral("没有可转换的文件"));
}

// Files and folders dropped on the window join the list; a file already in
// it is not listed twice, and a dropped folder keeps its tree from itself.
TEST_F(BatchTest, DroppedFilesAndFoldersJoinTheListOnce) {
  Open({"a.wav", "album/b.flac"});
  MakeFile(Root() / "more/c.ogg");
  MakeFile(Root() / "more/deep/d.wav");
  MakeFile(Root() / "loose.m4a");
  MakeFile(Root() / "notes.txt");
  ASSERT_EQ(m_window->JobList().rowCount(), 2);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Rooted("more")), QUrl::fromLocalFile(Rooted("loose.m4a")),
                QUrl::fromLocalFile(Rooted("src/a.wav")), QUrl::fromLocalFile(Rooted("notes.txt")),
                QUrl::fromLocalFile(Rooted("src/album"))});
  QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(m_window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(m_window.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  WaitForScan();
  std::vector<std::string> rows;
  for (int row = 0; row < m_window->JobList().rowCount(); ++row)
    rows.push_back(m_window->JobList().Row(row).nativePath.toStdString());
  const std::string root = Root().string();
  EXPECT_EQ(rows, (std::vector<std::string>{root + "/src/album/b.flac", root + "/src/a.wav", root + "/more/deep/d.wav",
                                            root + "/more/c.ogg", root + "/loose.m4a"}));

  Control<QCheckBox>("保留目录结构_复选框")->setChecked(true);
  RunToEnd();
  std::vector<std::string> targets;
  for (const auto& call : m_engine->Converts()) targets.push_back(call.target.substr(Out("").size()));
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"a.mp3", "album/b.mp3", "c.mp3", "deep/d.mp3", "loose.mp3"}));
}

TEST_F(BatchTest, RefusesToStartWithoutAnOutputFolder) {
  MakeFile(Root() / "plain-file");
  const QString outputs[] = {QString(), Rooted("missing"), Rooted("plain-file")};
  Open({"a.wav"});
  for (const QString& output : outputs) {
    Control<QLineEdit>("输出目录编辑框")->setText(output);
    Start();
    EXPECT_FALSE(m_window->BatchRunning());
    EXPECT_TRUE(m_engine->Converts().empty()) << output.toStdString();
    EXPECT_EQ(Status(), QStringLiteral("请选择文件输出目录"));
    EXPECT_EQ(States(), std::vector<QString>{QString()});
  }
}

TEST_F(BatchTest, RefusesToStartWithoutAFormat) {
  Open({"a.wav"}, 1, {"8 kBit/s, 8000 Hz, 单声道", "64 kBit/s, 22050 Hz, 立体声"});
  Control<QComboBox>("解码器组合框")->setCurrentIndex(-1);
  Start();
  EXPECT_FALSE(m_window->BatchRunning());
  EXPECT_TRUE(m_engine->Converts().empty());
  EXPECT_EQ(Status(), QStringLiteral("请选择解码器参数"));

  Control<QComboBox>("解码器组合框")->setCurrentIndex(1);
  RunToEnd();
  ASSERT_EQ(m_engine->Converts().size(), 1u);
  EXPECT_EQ(m_engine->Converts()[0].output.setting, "64 kBit/s, 22050 Hz, 立体声");
}

// A text in the format box that names no format of the type is refused
// before anything converts, whatever was chosen before; one that names a
// format, as the list shows it or as the engine names it, converts with it.
TEST_F(BatchTest, AFormatTypedIntoTheBoxMustNameOneOfTheTypesFormats) {
  Open({"a.wav"});
  QComboBox* types = Control<QComboBox>("文件类型_组合框");
  QComboBox* formats = Control<QComboBox>("解码器组合框");
  struct Case {
    const char* type;
    const char* typed;
    const char* setting;  // null: refused
  };
  const Case cases[] = {
      {"riff-mp3", "hello world", nullptr},
      {"riff-mp3", "V2", nullptr},  // mp3's, not riff-mp3's
      {"flac", "  压缩级别 7 ", "level 7"},
      {"flac", "level 2", "level 2"},
      {"flac", "q5", nullptr},
      {"mp3", "V0", "V0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.typed);
    types->setCurrentIndex(types->findText(QString::fromUtf8(c.type)));
    const std::size_t before = m_engine->Converts().size();
    formats->lineEdit()->setText(QString::fromUtf8(c.typed));
    RunToEnd();
    if (!c.setting) {
      EXPECT_EQ(m_engine->Converts().size(), before);
      EXPECT_EQ(Status(), QStringLiteral("没有这个输出格式, 请从列表中选择"));
      continue;
    }
    ASSERT_EQ(m_engine->Converts().size(), before + 1);
    EXPECT_EQ(m_engine->Converts().back().output.type, c.type);
    EXPECT_EQ(m_engine->Converts().back().output.setting, c.setting);
    EXPECT_EQ(Status(), kAllDone);
  }
}

// The type, its setting and ReplayGain reach every conversion, and the
// type's extension its target.
TEST_F(BatchTest, ConvertsToTheChosenTypeWithItsReplayGain) {
  Open({"a/x.wav", "a/y.wav"});
  QComboBox* types = Control<QComboBox>("文件类型_组合框");
  types->setCurrentIndex(types->findText(QStringLiteral("flac")));
  Control<QCheckBox>("回放增益_复选框")->setChecked(true);
  Control<QComboBox>("回放增益_组合框")->setCurrentIndex(1);  // per album
  RunToEnd();
  ASSERT_EQ(m_engine->Converts().size(), 2u);
  for (const auto& call : m_engine->Converts()) {
    EXPECT_EQ(call.output.type, "flac");
    EXPECT_EQ(call.output.setting, "level 5");
    EXPECT_TRUE(call.output.replayGain);
    EXPECT_EQ(fs::path(call.target).extension(), ".flac");
  }
  ASSERT_EQ(m_engine->AlbumGains().size(), 1u);
  EXPECT_EQ(m_engine->AlbumGains()[0].targets, (std::vector<std::string>{Out("x.flac"), Out("y.flac")}));
  EXPECT_EQ(States(), (std::vector<QString>{kOk, kOk}));
}

}  // namespace
