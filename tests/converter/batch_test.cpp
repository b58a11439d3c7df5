// The batch behind the start button, against a scripted engine: which rows
// are converted in which order, their states, the targets and the end
// message.
#include "converter/CConverterWindow.h"

#include "ConverterTestSupport.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kFormats = {"8 kBit/s, 8000 Hz, 单声道", "128 kBit/s, 44100 Hz, 立体声"};

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    fs::create_directories(Root() / "out");
  }

  // A window whose job list holds `files` (relative to the source folder
  // "src"), with the output folder and ".mp3" set.
  void Open(const std::vector<std::string>& files, std::vector<std::string> formats = kFormats) {
    for (const std::string& file : files)
      MakeFile(Root() / "src" / file);
    m_engine.formats = std::move(formats);
    m_window = std::make_unique<CConverterWindow>(m_engine, m_browser);
    if (!files.empty()) {
      m_browser.answers.push_back(Rooted("src"));
      Control<QPushButton>("源文件按钮")->click();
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
  QString Status() const { return Control<QLabel>("提示标签")->text(); }
  std::vector<QString> States() const {
    std::vector<QString> states;
    for (int row = 0; row < m_window->JobList().rowCount(); ++row)
      states.push_back(m_window->JobList().Row(row).state);
    return states;
  }
  int SelectedRow() const {
    const QModelIndexList rows = Control<QTableView>("超级列表框")->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
  }

  QTemporaryDir m_dir;
  CScriptedEngine m_engine;
  CScriptedBrowser m_browser;
  std::unique_ptr<CConverterWindow> m_window;
};

const QString kAllDone = QStringLiteral("所有操作已完成!");
const QString kOk = QStringLiteral("OK");
const QString kFailed = QStringLiteral("失败");

TEST_F(BatchTest, ConvertsEveryRowOnceInOrderWithRetryOnFailure) {
  struct Case {
    const char* what;
    std::map<std::string, int> failures;
    std::vector<std::string> converted;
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
    m_engine = CScriptedEngine();
    Open({"a.wav", "b.wav", "c.wav"});
    m_engine.failures = c.failures;
    Start();
    EXPECT_EQ(m_engine.ConvertedNames(), c.converted);
    EXPECT_EQ(States(), c.states);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(SelectedRow(), 2);
    for (const auto& call : m_engine.converts)
      EXPECT_EQ(call.formatIndex, 1);
  }
}

TEST_F(BatchTest, EachPassShowsItsRowAndHoldsTheButtons) {
  Open({"a.wav", "b.wav"});
  std::vector<int> selected;
  std::vector<QString> statuses;
  std::vector<QString> states;
  bool disabled = true;
  m_engine.onConvert = [&](const CScriptedEngine::ConvertCall& call) {
    const int row = static_cast<int>(m_engine.converts.size()) - 1;
    selected.push_back(SelectedRow());
    statuses.push_back(Status());
    states.push_back(m_window->JobList().Row(row).state);
    EXPECT_EQ(QString::fromStdString(call.source), m_window->JobList().Row(row).path);
    disabled = disabled && !Control<QPushButton>("确定按钮")->isEnabled() &&
               !Control<QPushButton>("源文件按钮")->isEnabled();
  };
  Start();
  EXPECT_EQ(selected, (std::vector<int>{0, 1}));
  EXPECT_EQ(statuses, (std::vector<QString>{QStringLiteral("正在转换: ") + Rooted("src/a.wav"),
                                            QStringLiteral("正在转换: ") + Rooted("src/b.wav")}));
  EXPECT_EQ(states, (std::vector<QString>{QStringLiteral("转换中"), QStringLiteral("转换中")}));
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(Control<QPushButton>("确定按钮")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>("源文件按钮")->isEnabled());
}

TEST_F(BatchTest, AClickOnARowDuringTheBatchDoesNotRedirectIt) {
  Open({"a.wav", "b.wav", "c.wav"});
  m_engine.onConvert = [&](const CScriptedEngine::ConvertCall&) {
    if (m_engine.converts.size() == 1) {
      QTableView* list = Control<QTableView>("超级列表框");
      list->selectionModel()->select(list->model()->index(2, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  };
  Start();
  EXPECT_EQ(m_engine.ConvertedNames(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
}

TEST_F(BatchTest, TargetsAreOutputFolderBaseNameAndChosenExtension) {
  Open({"clip.mpeg", "mp3", "song.wav"});
  Start();
  ASSERT_EQ(m_engine.converts.size(), 3u);
  EXPECT_EQ(m_engine.converts[0].target, Out("clip..mp3"));
  EXPECT_EQ(m_engine.converts[1].target, Out(".mp3"));
  EXPECT_EQ(m_engine.converts[2].target, Out("song.mp3"));

  m_engine.converts.clear();
  Control<QComboBox>("声道组合框")->setCurrentIndex(-1);  // no extension
  Start();
  ASSERT_EQ(m_engine.converts.size(), 3u);
  EXPECT_EQ(m_engine.converts[2].target, Out("song"));
}

TEST_F(BatchTest, TheOutputFolderIsTheOneCheckedAtTheStart) {
  Open({"a.wav", "b.wav"});
  m_engine.onConvert = [&](const CScriptedEngine::ConvertCall&) {
    Control<QLineEdit>("输出目录编辑框")->setText(QString());
  };
  Start();
  ASSERT_EQ(m_engine.converts.size(), 2u);
  EXPECT_EQ(m_engine.converts[1].target, Out("b.mp3"));
}

TEST_F(BatchTest, TheRootFolderAsOutputKeepsBothSlashes) {
  Open({"song.wav"});
  Control<QLineEdit>("输出目录编辑框")->setText(QStringLiteral("/"));
  Start();
  ASSERT_EQ(m_engine.converts.size(), 1u);
  EXPECT_EQ(m_engine.converts[0].target, "//song.mp3");
}

TEST_F(BatchTest, SameNamedSourcesGetNumberedTargetsEveryBatch) {
  Open({"one/song.wav", "two/song.wav", "two/song.mp3"});
  for (int batch = 0; batch < 2; ++batch) {
    m_engine.converts.clear();
    Start();
    ASSERT_EQ(m_engine.converts.size(), 3u);
    EXPECT_EQ(m_engine.converts[0].target, Out("song.mp3"));
    EXPECT_EQ(m_engine.converts[1].target, Out("song (2).mp3"));
    EXPECT_EQ(m_engine.converts[2].target, Out("song (3).mp3"));
    EXPECT_EQ(States(), (std::vector<QString>{kOk, kOk, kOk}));
  }
}

TEST_F(BatchTest, AFailedRowDoesNotReserveItsTarget) {
  Open({"one/song.wav", "two/song.wav"});
  m_engine.failures = {{"song.wav", 2}};  // the first row fails both tries
  Start();
  ASSERT_EQ(m_engine.converts.size(), 3u);
  EXPECT_EQ(m_engine.converts[2].target, Out("song.mp3"));
  EXPECT_EQ(States(), (std::vector<QString>{kFailed, kOk}));
}

TEST_F(BatchTest, ASecondBatchConvertsEveryRowAgain) {
  Open({"a.wav", "b.wav"});
  Start();
  Start();
  EXPECT_EQ(m_engine.ConvertedNames(), (std::vector<std::string>{"a.wav", "b.wav", "a.wav", "b.wav"}));
  EXPECT_EQ(Status(), kAllDone);
}

TEST_F(BatchTest, AnEmptyListConvertsNothingAndSaysDone) {
  Open({});
  Start();
  EXPECT_TRUE(m_engine.converts.empty());
  EXPECT_EQ(Status(), kAllDone);
}

TEST_F(BatchTest, RefusesToStartWithoutAnOutputFolder) {
  MakeFile(Root() / "plain-file");
  const QString outputs[] = {QString(), Rooted("missing"), Rooted("plain-file")};
  Open({"a.wav"});
  for (const QString& output : outputs) {
    Control<QLineEdit>("输出目录编辑框")->setText(output);
    Start();
    EXPECT_TRUE(m_engine.converts.empty()) << output.toStdString();
    EXPECT_EQ(Status(), QStringLiteral("请选择文件输出目录"));
    EXPECT_EQ(States(), std::vector<QString>{QString()});
  }
}

TEST_F(BatchTest, RefusesToStartWithoutAFormat) {
  Open({"a.wav"}, {"8 kBit/s, 8000 Hz, 单声道"});
  ASSERT_EQ(Control<QComboBox>("解码器组合框")->currentIndex(), -1);
  Start();
  EXPECT_TRUE(m_engine.converts.empty());
  EXPECT_EQ(Status(), QStringLiteral("请选择解码器参数"));

  Control<QComboBox>("解码器组合框")->setCurrentIndex(0);
  Start();
  ASSERT_EQ(m_engine.converts.size(), 1u);
  EXPECT_EQ(m_engine.converts[0].formatIndex, 0);
}

TEST_F(BatchTest, ClosingTheWindowEndsTheBatchAfterTheCurrentFile) {
  Open({"a.wav", "b.wav", "c.wav"});
  m_engine.onConvert = [&](const CScriptedEngine::ConvertCall&) { m_window->close(); };
  Start();
  EXPECT_EQ(m_engine.ConvertedNames(), std::vector<std::string>{"a.wav"});
}

}  // namespace
