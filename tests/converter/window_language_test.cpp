// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window in each of its languages: what it shows at start-up,
// that every text it can show fits its control at the designed places, that
// its settings outlive a change of language, and how the keyboard and a
// screen reader reach its controls.
#include "converter/BatchTexts.h"
#include "converter/CConverterWindow.h"
#include "program/ProgramLanguage.h"
#include "tests/support/KeyboardAccess.h"
#include "tests/support/LanguageTexts.h"

#include "ConverterTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Runs each window test once in Chinese and once in English. The fixture installs the language and
// gives the engine formats with Chinese names before a test opens the window, because the window
// takes its texts and its format list while it is built. Controls are found by object names, which
// stay Chinese in both languages, and their shown texts are compared with a pair of expected ones.
// The settings belong to the fixture, so a second window in the same test finds what the first one
// saved.
const std::vector<std::string> kFormats = {"8 kBit/s, 8000 Hz, 单声道", "128 kBit/s, 44100 Hz, 立体声",
                                           "320 kBit/s, 48000 Hz, 6 声道"};

// In Tab order.
const KeyboardAccessCase kControls[] = {
    {"源文件编辑框", 'U', "源文件目录", "Source folder"},
    {"源文件按钮", 'B', "选择源文件目录", "Choose the source folder"},
    {"输出目录编辑框", 'O', "输出目录", "Output folder"},
    {"输出目录按钮", 'D', "选择输出目录", "Choose the output folder"},
    {"解码器组合框", 'M', "输出格式", "Output format"},
    {"文件类型_组合框", 'Y', "文件类型", "File type"},
    {"声道组合框", 'E', "扩展名", "Extension"},
    {"保留目录结构_复选框", 'K', "保留目录结构", "Keep folders"},
    {"已存在文件_组合框", 'X', "已存在的文件", "Existing files"},
    {"回放增益_复选框", 'G', "回放增益", "ReplayGain"},
    {"回放增益_组合框", 0, "回放增益方式", "ReplayGain mode"},
    {"超级列表框", 0, "文件列表", "Files"},
    {"停止按钮", 'T', "停止", "Stop"},
    {"确定按钮", 'S', "开始转换", "Start"},
};

class ConverterWindowLanguageTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    EnsureApplication();
    Speak(GetParam());
    m_engine.formats = kFormats;
  }
  // The former language object is destroyed before the next is built, so two are never installed
  // at once. A failing ASSERT leaves only this function, not the test that called it.
  void Speak(const char* language) {
    m_language.reset();
    m_language.emplace(QStringLiteral("converter"), QStringList{QString::fromUtf8(language)});
    ASSERT_TRUE(m_language->IsInstalled()) << language;
  }
  // The new window is built before the assignment destroys the old one. A test that expects saved
  // settings therefore closes the old window first.
  CConverterWindow& Open() {
    m_window = std::make_unique<CConverterWindow>(m_engine, m_browser);
    return *m_window;
  }
  bool English() const { return !m_language->IsChinese(); }
  QString InLanguage(const char* chinese, const char* english) const {
    return QString::fromUtf8(English() ? english : chinese);
  }
  template <typename T>
  T* Control(const char* name) const {
    T* control = m_window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  // A list of three rows and an output folder: everything a batch needs.
  void FillList() {
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) MakeFile(Root() / "music" / name);
    fs::create_directories(Root() / "out");
    m_window->findChild<QLineEdit*>(QStringLiteral("输出目录编辑框"))->setText(m_dir.filePath(QStringLiteral("out")));
    m_browser.answers.push_back(m_dir.filePath(QStringLiteral("music")));
    m_window->ChooseSource();
    ASSERT_TRUE(RunEventsUntil([&] { return !m_window->Scanning(); })) << "the scan did not end";
    ASSERT_EQ(m_window->JobList().rowCount(), 3);
  }
  QTableView* List() const { return m_window->findChild<QTableView*>(QStringLiteral("超级列表框")); }

  CPrivateSettings m_settings;
  QTemporaryDir m_dir;
  CScriptedEngine m_engine;
  CScriptedBrowser m_browser;
  std::optional<ProgramLanguage> m_language;
  std::unique_ptr<CConverterWindow> m_window;
};

INSTANTIATE_TEST_SUITE_P(Languages, ConverterWindowLanguageTest, ::testing::Values("zh-CN", "en-US"),
                         [](const auto& test) { return std::string(test.param).substr(0, 2); });

TEST_P(ConverterWindowLanguageTest, StartUpTexts) {
  CConverterWindow& window = Open();
  EXPECT_EQ(window.windowTitle(),
            InLanguage("Quillmoor论坛音频批量转换压缩工具", "Quillmoor Forum Batch Audio Converter"));
  const ShownTextCase texts[] = {
      {"源文件标签", "选择源文件目录(&U):", "So&urce folder:"},
      {"目标文件标签", "选择输出目录(&O):", "&Output folder:"},
      {"解码参数标签", "选择解码器参数(&M):", "Output for&mat:"},
      {"当前解码器标签", "转换为(&E):", "&Extension:"},
      {"保留目录结构_复选框", "保留目录结构(&K)", "&Keep folders"},
      {"已存在文件_标签", "已存在的文件(&X):", "E&xisting files:"},
      {"文件类型_标签", "文件类型(&Y):", "File t&ype:"},
      {"回放增益_复选框", "回放增益(&G)", "Replay&Gain"},
      {"源文件按钮", "::", "::"},
      {"输出目录按钮", "::", "::"},
      {"停止按钮", "停止(&T)", "S&top"},
      {"确定按钮", "开始转换(&S)", "&Start"},
  };
  ExpectShownTexts(window, texts, English());
  const ItemTextsCase boxes[] = {
      {"已存在文件_组合框", {"覆盖", "跳过", "另存为新名"}, {"Overwrite", "Skip", "Rename"}},
      {"回放增益_组合框", {"按音轨", "按专辑"}, {"Per track", "Per album"}},
      {"文件类型_组合框", {"riff-mp3", "mp3", "flac"}, {"riff-mp3", "mp3", "flac"}},
      {"解码器组合框",
       {"8 kBit/s, 8000 Hz, 单声道", "128 kBit/s, 44100 Hz, 立体声", "320 kBit/s, 48000 Hz, 6 声道"},
       {"8 kBit/s, 8000 Hz, mono", "128 kBit/s, 44100 Hz, stereo", "320 kBit/s, 48000 Hz, 6 channels"}},
  };
  ExpectItemTexts(window, boxes, English());
  // The preferred format is found by the engine's name in either language.
  EXPECT_EQ(Control<QComboBox>("解码器组合框")->currentIndex(), 1);

  const char* headers[][2] = {{"编号", "No."},      {"文件名", "Name"},
                              {"文件地址", "Path"}, {"文件大小(/M)", "Size (MB)"},
                              {"状态", "State"},    {"原因", "Reason"}};
  const QAbstractItemModel* jobs = Control<QTableView>("超级列表框")->model();
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(jobs->headerData(column, Qt::Horizontal).toString(), InLanguage(headers[column][0], headers[column][1]));
}

// The widest status line a batch shows: thousands of rows and hours of work.
CBatchReport LongBatch(bool stopped) {
  // With 98887 of 99999 files done, the counts have as many digits as they get here. Failed and
  // skipped are both above zero so that the end text shows its optional parts too.
  CBatchReport report;
  report.total = 99999;
  report.converted = 88888;
  report.failed = 5555;
  report.skipped = 4444;
  report.elapsed = std::chrono::hours(99);
  report.remaining = std::chrono::hours(99);
  report.stopped = stopped;
  return report;
}

TEST_P(ConverterWindowLanguageTest, EveryTextFitsItsControl) {
  Open();
  for (QLabel* label : m_window->findChildren<QLabel*>())
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
  for (QCheckBox* box : m_window->findChildren<QCheckBox*>())
    EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
  for (QPushButton* button : m_window->findChildren<QPushButton*>())
    EXPECT_LE(button->fontMetrics().horizontalAdvance(DrawnText(button->text())) + 8, button->width())
        << button->text().toStdString();
  const auto expectItemsFit = [&] {
    for (QComboBox* box : m_window->findChildren<QComboBox*>())
      for (int i = 0; i < box->count(); ++i)
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), ComboTextRoom(box))
            << box->itemText(i).toStdString();
  };
  // The format box with each type's settings.
  auto* types = Control<QComboBox>("文件类型_组合框");
  for (int type = types->count() - 1; type >= 0; --type) {
    types->setCurrentIndex(type);
    expectItemsFit();
  }

  // The list's headers, and its state column with its widest state.
  auto* list = Control<QTableView>("超级列表框");
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    const QString header = list->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_LE(list->horizontalHeader()->fontMetrics().horizontalAdvance(header) + 8, list->columnWidth(column))
        << header.toStdString();
  }
  // At the designed size the five designed columns show whole, the state's
  // last.
  m_window->show();
  int designedColumns = 0;
  for (int column = 0; column < 5; ++column) designedColumns += list->columnWidth(column);
  EXPECT_LE(designedColumns, list->viewport()->width()) << "the state column is cut off";
  for (const QString& state : {JobStateText(CJobState::kConverting, -1), JobStateText(CJobState::kConverting, 100),
                               JobStateText(CJobState::kConverted, -1), JobStateText(CJobState::kFailed, -1),
                               JobStateText(CJobState::kSkipped, -1), ScanProblemStateText()})
    EXPECT_LE(list->fontMetrics().horizontalAdvance(state), list->columnWidth(4)) << state.toStdString();

  // The status line's hints and a long batch's lines.
  auto* status = Control<QLabel>("提示标签");
  const QString lines[] = {CConverterWindow::tr("请选择文件输出目录"),
                           CConverterWindow::tr("请选择解码器参数"),
                           CConverterWindow::tr("没有这个输出格式, 请从列表中选择"),
                           CConverterWindow::tr("没有可转换的文件"),
                           BatchStatusText(LongBatch(false)),
                           BatchEndText(LongBatch(false)),
                           BatchEndText(LongBatch(true))};
  for (const QString& line : lines)
    EXPECT_LE(status->fontMetrics().horizontalAdvance(line), status->width()) << line.toStdString();
}

// The settings keep the format by the engine's name, so a format chosen in
// one language is still chosen in the other.
TEST_P(ConverterWindowLanguageTest, AFormatChosenInOneLanguageStaysChosenInTheOther) {
  Open();
  // Index 2 differs from the start-up choice, index 1, so a window that had lost the setting would
  // show.
  Control<QComboBox>("解码器组合框")->setCurrentIndex(2);
  // Closing saves the settings, which has to happen before the next window reads them.
  m_window->close();
  // The engine goes on reporting the Chinese name, and only the shown text changes, so the saved
  // name still matches.
  Speak(English() ? "zh-CN" : "en-US");
  Open();
  EXPECT_EQ(Control<QComboBox>("解码器组合框")->currentIndex(), 2);
}

// From the keyboard and through a screen reader: Tab from top to bottom and
// out of the job list, an Alt key for every field and button, and a name
// and a description for every control.

// With rows in the list, Tab still goes from the list to the buttons under
// it; while a batch runs, Stop takes the place of the disabled Start.
TEST_P(ConverterWindowLanguageTest, TabVisitsEveryControlFromTopToBottomAndLeavesTheList) {
  Open();
  ASSERT_NO_FATAL_FAILURE(FillList());
  const std::vector<std::string> idle = ExpectTabOrder(*m_window, kControls);
  EXPECT_EQ(idle.size(), 12u) << "every control but Stop and ReplayGain's, and back to the first";
  // ReplayGain's two, once a type has a place for it and it is chosen.
  auto* types = m_window->findChild<QComboBox*>(QStringLiteral("文件类型_组合框"));
  types->setCurrentIndex(types->findText(QStringLiteral("flac")));
  m_window->findChild<QCheckBox*>(QStringLiteral("回放增益_复选框"))->setChecked(true);
  EXPECT_EQ(ExpectTabOrder(*m_window, kControls).size(), 14u);
  types->setCurrentIndex(types->findText(QStringLiteral("riff-mp3")));

  m_engine.Hold({"a.wav", "b.wav", "c.wav"});
  m_window->RunBatch();
  ASSERT_TRUE(m_window->BatchRunning());
  const std::vector<std::string> running = ExpectTabOrder(*m_window, kControls);
  EXPECT_EQ(running.size(), 11u) << "without the source button and Start, with Stop";
  m_window->StopBatch();
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); })) << "the batch did not end";
}

TEST_P(ConverterWindowLanguageTest, EveryControlHasItsOwnKeyAndANameInTheLanguage) {
  Open();
  ExpectKeysAndNames(*m_window, kControls, English());
}

// Inside the list the arrow keys move the current row; Alt+S starts the
// batch from wherever the focus is.
TEST_P(ConverterWindowLanguageTest, ArrowsMoveInTheListAndAltSStarts) {
  Open();
  ASSERT_NO_FATAL_FAILURE(FillList());
  ExpectTabOrder(*m_window, kControls);
  List()->setFocus(Qt::TabFocusReason);
  List()->setCurrentIndex(m_window->JobList().index(0, 0));
  QTest::keyClick(List(), Qt::Key_Down);
  EXPECT_EQ(List()->currentIndex().row(), 1);
  QTest::keyClick(List(), Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning() && m_engine.Converts().size() == 3; }))
      << "Alt+S did not convert the list";
}

}  // namespace
