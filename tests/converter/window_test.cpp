// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window under the offscreen platform: its controls, start-up,
// the two browsers and the job rows a scan appends.
#include "converter/CConverterWindow.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Drives the real window with a scripted engine and a scripted browser, then reads the result back
// from its controls and its job model. Open hands the engine its formats and builds the window,
// which lists them at once; ChooseSource queues an answer and clicks, which runs the scan to its
// end before it returns. The settings and the temporary directory live as long as the fixture, so
// windows opened one after another in a test share them. The format list holds the preferred 128
// kBit/s stereo entry at index 2, where several tests expect it.
const std::vector<std::string> kMp3Formats = {"8 kBit/s, 8000 Hz, 单声道", "64 kBit/s, 22050 Hz, 立体声",
                                              "128 kBit/s, 44100 Hz, 立体声", "320 kBit/s, 48000 Hz, 立体声"};

class ConverterWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }

  CConverterWindow& Open(std::vector<std::string> formats = kMp3Formats) {
    m_engine.formats = std::move(formats);
    m_window = std::make_unique<CConverterWindow>(m_engine, m_browser);
    return *m_window;
  }
  template <typename T>
  T* Control(const char* name) const {
    T* control = m_window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  QString Rooted(const std::string& relative) const { return QString::fromStdString((Root() / relative).string()); }
  void ChooseSource(const QString& answer) {
    m_browser.answers.push_back(answer);
    Control<QPushButton>("源文件按钮")->click();
    ASSERT_TRUE(RunEventsUntil([&] { return !m_window->Scanning(); })) << "the scan did not end";
  }
  QString Cell(int row, int column) const {
    return m_window->JobList().data(m_window->JobList().index(row, column), Qt::DisplayRole).toString();
  }

  CPrivateSettings m_settings;
  QTemporaryDir m_dir;
  CScriptedEngine m_engine;
  CScriptedBrowser m_browser;
  std::unique_ptr<CConverterWindow> m_window;
};

TEST_F(ConverterWindowTest, LaysOutEveryControlAtItsDesignedPlace) {
  CConverterWindow& window = Open();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmoor论坛音频批量转换压缩工具"));
  struct Place {
    const char* name;
    QRect rect;
    const char* text;  // null: not a text control
  };
  const Place places[] = {
      {"程序配置_分组框", {2, 0, 585, 168}, ""},  // a row taller, for ReplayGain
      {"源文件标签", {6, 16, 112, 24}, "选择源文件目录(&U):"},
      {"源文件编辑框", {118, 16, 408, 24}, ""},
      {"源文件按钮", {534, 16, 40, 24}, "::"},
      {"目标文件标签", {8, 40, 104, 24}, "选择输出目录(&O):"},
      {"输出目录编辑框", {118, 40, 408, 24}, ""},
      {"输出目录按钮", {534, 40, 40, 24}, "::"},
      {"解码参数标签", {8, 64, 110, 24}, "选择解码器参数(&M):"},
      {"解码器组合框", {118, 64, 232, 24}, nullptr},  // narrowed for the file type beside it
      {"文件类型_标签", {356, 64, 96, 24}, "文件类型(&Y):"},
      {"文件类型_组合框", {456, 64, 118, 24}, nullptr},
      {"当前解码器标签", {8, 88, 104, 24}, "转换为(&E):"},
      {"声道组合框", {118, 88, 108, 24}, nullptr},  // narrowed for the two options beside it
      {"保留目录结构_复选框", {234, 88, 116, 24}, "保留目录结构(&K)"},
      {"已存在文件_标签", {356, 88, 96, 24}, "已存在的文件(&X):"},
      {"已存在文件_组合框", {456, 88, 118, 24}, nullptr},
      {"回放增益_复选框", {8, 112, 104, 24}, "回放增益(&G)"},
      {"回放增益_组合框", {118, 112, 108, 24}, nullptr},
      {"提示标签", {8, 136, 566, 24}, ""},  // a row lower, and the list below it
      {"超级列表框", {2, 174, 580, 224}, nullptr},
      {"确定按钮", {496, 408, 80, 24}, "开始转换(&S)"},
  };
  QGroupBox* settings = Control<QGroupBox>("程序配置_分组框");
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->title().isEmpty());
  int insideSettings = 0;
  for (const Place& place : places) {
    QWidget* control = Control<QWidget>(place.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), place.rect) << place.name;
    // riff-mp3, the type at the start, has no place for ReplayGain.
    const bool replayGain = std::string(place.name).starts_with("回放增益");
    EXPECT_EQ(control->isEnabled(), !replayGain) << place.name;
    EXPECT_FALSE(control->isHidden()) << place.name;
    if (control->parentWidget() == settings)
      ++insideSettings;
    else
      EXPECT_EQ(control->parentWidget(), &window) << place.name;
    if (!place.text || control == settings) continue;
    const QString expected = QString::fromUtf8(place.text);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control))
      text = label->text();
    else if (auto* button = qobject_cast<QPushButton*>(control))
      text = button->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
      text = edit->text();
    else if (auto* box = qobject_cast<QCheckBox*>(control))
      text = box->text();
    EXPECT_EQ(text, expected) << place.name;
  }
  EXPECT_EQ(insideSettings, 18);
  // The options start as the batch always was: the tree flattened and an
  // existing target overwritten.
  EXPECT_FALSE(Control<QCheckBox>("保留目录结构_复选框")->isChecked());
  QComboBox* existing = Control<QComboBox>("已存在文件_组合框");
  ASSERT_EQ(existing->count(), 3);
  EXPECT_EQ(existing->itemText(0), QStringLiteral("覆盖"));
  EXPECT_EQ(existing->itemText(1), QStringLiteral("跳过"));
  EXPECT_EQ(existing->itemText(2), QStringLiteral("另存为新名"));
  EXPECT_EQ(existing->currentIndex(), 0);
  // The extension box still shows its longest item whole.
  QComboBox* extensions = Control<QComboBox>("声道组合框");
  EXPECT_LE(extensions->sizeHint().width(), extensions->width());
  // Every control fits the window.
  for (const Place& place : places)
    EXPECT_TRUE(window.rect().contains(Control<QWidget>(place.name)->geometry())) << place.name;
  EXPECT_EQ(window.size(), QSize(588, 440));
  EXPECT_EQ(window.pos(), QPoint(50, 50));
  // The batch's own controls show only once a batch runs.
  EXPECT_EQ(Control<QWidget>("进度条")->geometry(), QRect(2, 408, 426, 24));
  EXPECT_TRUE(Control<QWidget>("进度条")->isHidden());
  EXPECT_EQ(Control<QWidget>("停止按钮")->geometry(), QRect(434, 408, 56, 24));
  EXPECT_TRUE(Control<QWidget>("停止按钮")->isHidden());
  EXPECT_EQ(Control<QPushButton>("停止按钮")->text(), QStringLiteral("停止(&T)"));
}

// The width of the list's first `count` columns.
int ColumnsWidth(const QTableView& list, int count) {
  int width = 0;
  for (int column = 0; column < count; ++column) width += list.columnWidth(column);
  return width;
}

// The window grows, never shrinks: the job list takes what it grows by, and
// its path column the width once the reason shows too; the buttons keep to
// the corner. At the designed size the path gives up what the five designed
// columns need to show whole, and the reason starts beyond the edge.
TEST_F(ConverterWindowTest, GrowsWithTheJobListAndItsPathColumn) {
  CConverterWindow& window = Open();
  window.show();
  QTableView* list = Control<QTableView>("超级列表框");
  const int stateWidth = list->columnWidth(4);
  EXPECT_LT(list->columnWidth(2), 250);
  EXPECT_LE(ColumnsWidth(*list, 5), list->viewport()->width()) << "the state column is cut off";
  EXPECT_GT(ColumnsWidth(*list, 6), list->viewport()->width());

  window.resize(1000, 700);
  EXPECT_EQ(list->geometry(), QRect(2, 174, 992, 484));
  EXPECT_EQ(Control<QWidget>("确定按钮")->geometry(), QRect(908, 668, 80, 24));
  EXPECT_EQ(Control<QWidget>("停止按钮")->geometry(), QRect(846, 668, 56, 24));
  EXPECT_EQ(Control<QWidget>("进度条")->geometry(), QRect(2, 668, 838, 24));
  EXPECT_GT(list->columnWidth(2), 250);
  EXPECT_EQ(list->columnWidth(4), stateWidth);
  EXPECT_LE(ColumnsWidth(*list, 6), list->viewport()->width()) << "the reason column is cut off";

  window.resize(300, 200);
  EXPECT_EQ(window.size(), QSize(588, 440));
  EXPECT_EQ(list->geometry(), QRect(2, 174, 580, 224));
  EXPECT_LT(list->columnWidth(2), 250);
  EXPECT_LE(ColumnsWidth(*list, 5), list->viewport()->width()) << "the state column is cut off";
}

// The five designed columns, and last the reason a row did not convert,
// which the user can widen.
TEST_F(ConverterWindowTest, JobListIsASixColumnReportWithoutSorting) {
  Open();
  QTableView* list = Control<QTableView>("超级列表框");
  ASSERT_NE(list, nullptr);
  const char* headers[] = {"编号", "文件名", "文件地址", "文件大小(/M)", "状态", "原因"};
  ASSERT_EQ(list->model()->columnCount(), 6);
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(headers[column]));
  // The path's, the third, follows the list's width.
  EXPECT_EQ(list->columnWidth(0), 50);
  EXPECT_EQ(list->columnWidth(1), 150);
  EXPECT_EQ(list->columnWidth(3), 100);
  EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
  EXPECT_EQ(list->columnWidth(5), 120);
  EXPECT_EQ(list->horizontalHeader()->sectionResizeMode(5), QHeaderView::Interactive);
  // The state column holds its widest text whole.
  EXPECT_GE(list->columnWidth(4), list->fontMetrics().horizontalAdvance(QStringLiteral("转换中 100%")));
  EXPECT_GE(list->columnWidth(4), 50);
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_TRUE(list->showGrid());
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_FALSE(list->horizontalHeader()->isHidden());
  EXPECT_TRUE(list->verticalHeader()->isHidden());
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(list->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::black));
}

// The first start: riff-mp3, its formats with 128 kbit/s stereo chosen, and
// ".mp3", so that a fresh window's targets have an extension.
TEST_F(ConverterWindowTest, StartUpListsTheTypesAndRiffMp3sFormatsAndPicks128kStereoAndMp3) {
  Open();
  EXPECT_EQ(m_engine.log, (std::vector<std::string>{"PrepareConverter", "Settings riff-mp3"}));
  QComboBox* types = Control<QComboBox>("文件类型_组合框");
  ASSERT_EQ(types->count(), 3);
  EXPECT_EQ(types->itemText(0), QStringLiteral("riff-mp3"));
  EXPECT_EQ(types->itemText(1), QStringLiteral("mp3"));
  EXPECT_EQ(types->itemText(2), QStringLiteral("flac"));
  EXPECT_EQ(types->currentIndex(), 0);
  EXPECT_FALSE(types->isEditable());
  QComboBox* formats = Control<QComboBox>("解码器组合框");
  ASSERT_EQ(formats->count(), 4);
  for (int index = 0; index < 4; ++index)
    EXPECT_EQ(formats->itemText(index), QString::fromStdString(kMp3Formats[static_cast<std::size_t>(index)]));
  EXPECT_TRUE(formats->isEditable());
  EXPECT_EQ(formats->currentIndex(), 2);
  QComboBox* extensions = Control<QComboBox>("声道组合框");
  EXPECT_FALSE(extensions->isEditable());
  QStringList items;
  for (int index = 0; index < extensions->count(); ++index) items << extensions->itemText(index);
  // The designed eight, then the extensions of the types beyond them.
  EXPECT_EQ(items, QStringList({".mp3", ".wmv", ".wma", ".wav", ".mid", ".asf", ".avi", ".mpeg", ".flac"}));
  EXPECT_EQ(extensions->currentText(), QStringLiteral(".mp3"));
  EXPECT_FALSE(Control<QCheckBox>("回放增益_复选框")->isChecked());
  EXPECT_TRUE(Control<QLineEdit>("源文件编辑框")->text().isEmpty());
  EXPECT_TRUE(Control<QLineEdit>("输出目录编辑框")->text().isEmpty());
}

// Without 128 kbit/s stereo the engine's default is its first format; with
// no format at all nothing is chosen.
TEST_F(ConverterWindowTest, StartUpPicksTheEnginesDefaultFormat) {
  struct Case {
    std::vector<std::string> formats;
    int items;
    int current;
  };
  const Case cases[] = {{{"8 kBit/s, 8000 Hz, 单声道", "56 kBit/s, 22050 Hz, 立体声"}, 2, 0}, {{}, 0, -1}};
  for (const Case& c : cases) {
    Open(c.formats);
    QComboBox* formats = Control<QComboBox>("解码器组合框");
    EXPECT_EQ(formats->count(), c.items);
    EXPECT_EQ(formats->currentIndex(), c.current);
  }
}

// Each type lists its settings with its default chosen, and sets the
// extension box to its extension; riff-mp3 leaves the user's; ReplayGain
// is offered for every type but riff-mp3.
TEST_F(ConverterWindowTest, EveryTypeListsItsSettingsAndSetsItsExtension) {
  struct Case {
    const char* type;
    std::vector<const char*> first;  // its first items, as shown
    int count;
    const char* current;
    const char* extension;
    bool replayGain;
  };
  const Case cases[] = {
      {"mp3", {"128 kBit/s, 44100 Hz, 立体声", "320 kBit/s, 48000 Hz, 立体声", "V0"}, 12, "V2", ".mp3", true},
      {"flac", {"压缩级别 0", "压缩级别 1"}, 9, "压缩级别 5", ".flac", true},
      {"riff-mp3", {"8 kBit/s, 8000 Hz, 单声道"}, 4, "128 kBit/s, 44100 Hz, 立体声", ".flac", false},
  };
  Open();
  QComboBox* types = Control<QComboBox>("文件类型_组合框");
  QComboBox* formats = Control<QComboBox>("解码器组合框");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    types->setCurrentIndex(types->findText(QString::fromUtf8(c.type)));  // as the user does
    ASSERT_EQ(formats->count(), c.count);
    for (std::size_t index = 0; index < c.first.size(); ++index)
      EXPECT_EQ(formats->itemText(static_cast<int>(index)), QString::fromUtf8(c.first[index]));
    EXPECT_EQ(formats->currentText(), QString::fromUtf8(c.current));
    EXPECT_EQ(Control<QComboBox>("声道组合框")->currentText(), QString::fromUtf8(c.extension));
    EXPECT_EQ(Control<QCheckBox>("回放增益_复选框")->isEnabled(), c.replayGain);
    Control<QCheckBox>("回放增益_复选框")->setChecked(true);
    EXPECT_EQ(Control<QComboBox>("回放增益_组合框")->isEnabled(), c.replayGain);
    Control<QCheckBox>("回放增益_复选框")->setChecked(false);
    EXPECT_FALSE(Control<QComboBox>("回放增益_组合框")->isEnabled());
  }
  // A setting chosen for a type is still chosen when the user comes back to it.
  types->setCurrentIndex(types->findText(QStringLiteral("mp3")));
  formats->setCurrentIndex(formats->findText(QStringLiteral("V0")));
  types->setCurrentIndex(types->findText(QStringLiteral("flac")));
  types->setCurrentIndex(types->findText(QStringLiteral("mp3")));
  EXPECT_EQ(formats->currentText(), QStringLiteral("V0"));
}

TEST_F(ConverterWindowTest, TypedTextNeverBecomesACompressorItem) {
  Open();
  QComboBox* formats = Control<QComboBox>("解码器组合框");
  formats->lineEdit()->setText(QStringLiteral("anything"));
  // Fires the signal that the Return key would send. An editable combo box by default adds the
  // typed text as a new item then, which would make five here.
  QMetaObject::invokeMethod(formats->lineEdit(), "returnPressed");
  EXPECT_EQ(formats->count(), 4);
  EXPECT_EQ(formats->currentIndex(), 2);
}

TEST_F(ConverterWindowTest, OutputBrowserFillsTheBoxOnlyWhenConfirmed) {
  Open();
  QLineEdit* output = Control<QLineEdit>("输出目录编辑框");
  // The answers are used in order: the first click gets a folder, the second the empty string of a
  // cancelled dialog.
  m_browser.answers = {QStringLiteral("/music/out"), QString()};
  Control<QPushButton>("输出目录按钮")->click();
  EXPECT_EQ(output->text(), QStringLiteral("/music/out"));
  Control<QPushButton>("输出目录按钮")->click();  // cancelled
  EXPECT_EQ(output->text(), QStringLiteral("/music/out"));
  // The cancelled click asked too, so there are two requests.
  ASSERT_EQ(m_browser.requests.size(), 2u);
  EXPECT_EQ(m_browser.requests[0].title, QStringLiteral("请选择文件输出目录"));
  EXPECT_EQ(m_browser.requests[0].choice, CFolderBrowser::Choice::FoldersOnly);
}

TEST_F(ConverterWindowTest, SourceScanFillsNumberedRowsWithNameSizeAndIcon) {
  MakeFile(Root() / "A/x.mp3", 5000000);
  MakeFile(Root() / "A/B/y.mp3", 3456789);
  MakeFile(Root() / "A/empty.wav", 0);
  MakeFile(Root() / "A/tiny.wav", 99);
  MakeFile(Root() / "A/notes.txt", 10);
  Open();
  ChooseSource(Rooted("A"));
  ASSERT_EQ(m_browser.requests.size(), 1u);
  EXPECT_EQ(m_browser.requests[0].title, QStringLiteral("请选择文件目录或文件"));
  EXPECT_EQ(m_browser.requests[0].choice, CFolderBrowser::Choice::FoldersAndFiles);
  EXPECT_EQ(Control<QLineEdit>("源文件编辑框")->text(), Rooted("A"));
  struct Row {
    const char* number;
    const char* name;
    const char* path;
    const char* size;
  };
  const Row rows[] = {{"0", "y.mp3", "A/B/y.mp3", "3.456789/M"},
                      {"1", "empty.wav", "A/empty.wav", "0/M"},
                      {"2", "tiny.wav", "A/tiny.wav", "9.9e-005/M"},
                      {"3", "x.mp3", "A/x.mp3", "5/M"}};
  ASSERT_EQ(m_window->JobList().rowCount(), 4);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(Cell(row, 0), QString::fromUtf8(rows[row].number));
    EXPECT_EQ(Cell(row, 1), QString::fromUtf8(rows[row].name));
    EXPECT_EQ(Cell(row, 2), Rooted(rows[row].path));
    // The column elides a path in its middle; its tooltip has it whole.
    EXPECT_EQ(m_window->JobList().data(m_window->JobList().index(row, 2), Qt::ToolTipRole).toString(),
              Rooted(rows[row].path));
    EXPECT_EQ(Cell(row, 3), QString::fromUtf8(rows[row].size));
    EXPECT_EQ(Cell(row, 4), QString());
    const QVariant icon = m_window->JobList().data(m_window->JobList().index(row, 0), Qt::DecorationRole);
    EXPECT_FALSE(icon.value<QIcon>().isNull()) << row;
  }
}

// What the scan cannot take in is a row of its own below the jobs, with
// why; the output folder's earlier targets are not listed at all.
TEST_F(ConverterWindowTest, APlaceTheScanCannotTakeInIsARowAndTheOutputFolderIsNotListed) {
  MakeFile(Root() / "A/x.mp3");
  MakeFile(Root() / "A/out/x.mp3");  // an earlier target
  std::vector<std::string> names(25, std::string(200, 'd'));
  CDeepTree tree(Root() / "A", names, {names.size() - 1});
  std::string deepest;
  for (std::size_t depth = 0; depth < names.size() && deepest.empty(); ++depth)
    if (tree.PathTo(depth).size() >= PATH_MAX) deepest = tree.PathTo(depth);
  Open();
  Control<QLineEdit>("输出目录编辑框")->setText(Rooted("A/out"));
  ChooseSource(Rooted("A"));
  ASSERT_EQ(m_window->JobList().rowCount(), 2);
  EXPECT_EQ(m_window->JobList().JobCount(), 1);
  EXPECT_EQ(Cell(0, 2), Rooted("A/x.mp3"));
  EXPECT_EQ(Cell(1, 0), QString()) << "no job: no number";
  EXPECT_EQ(Cell(1, 1), QString::fromStdString(names.back()));
  EXPECT_EQ(Cell(1, 2), QString::fromStdString(deepest));
  EXPECT_EQ(Cell(1, 4), QStringLiteral("未读取"));
  EXPECT_EQ(Cell(1, 5), QStringLiteral("路径过长"));

  // The batch converts the one job and leaves the problem's row as it is.
  Control<QPushButton>("确定按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); })) << "the batch did not end";
  EXPECT_EQ(m_engine.ConvertedNames(), std::vector<std::string>{"x.mp3"});
  EXPECT_EQ(Cell(0, 4), QStringLiteral("OK"));
  EXPECT_EQ(Cell(1, 4), QStringLiteral("未读取"));
}

TEST_F(ConverterWindowTest, ChoosingAgainReplacesTheRowsAndCancellingKeepsThem) {
  MakeFile(Root() / "one/a.wav");
  MakeFile(Root() / "one/b.wav");
  MakeFile(Root() / "two/c.wav");
  Open();
  ChooseSource(Rooted("one"));
  // The same folder again: appended rows would make four and number on from 2.
  ChooseSource(Rooted("one"));
  ASSERT_EQ(m_window->JobList().rowCount(), 2);
  EXPECT_EQ(Cell(0, 0), QStringLiteral("0"));
  EXPECT_EQ(Cell(1, 0), QStringLiteral("1"));
  // A cancelled choice must change neither the rows nor the path box, so clearing has to wait for
  // a real answer.
  ChooseSource(QString());  // cancelled
  EXPECT_EQ(m_window->JobList().rowCount(), 2);
  EXPECT_EQ(Control<QLineEdit>("源文件编辑框")->text(), Rooted("one"));
  ChooseSource(Rooted("two"));
  ASSERT_EQ(m_window->JobList().rowCount(), 1);
  EXPECT_EQ(Cell(0, 2), Rooted("two/c.wav"));
  ChooseSource(Rooted("two/c.wav"));  // a chosen file is one row
  ASSERT_EQ(m_window->JobList().rowCount(), 1);
  EXPECT_EQ(Cell(0, 1), QStringLiteral("c.wav"));
  EXPECT_EQ(Control<QLineEdit>("源文件编辑框")->text(), Rooted("two/c.wav"));
}

TEST_F(ConverterWindowTest, RowsAppearWhileTheScanRunsWithTheButtonsDisabled) {
  // Enough files that the scan hands them over in many batches.
  constexpr int kFiles = 10000;
  // Appended rather than "f" + ...: GCC 12 at -O3 takes that operator+ for
  // an overlapping copy and warns (-Wrestrict, GCC bug 105329).
  for (int file = 0; file < kFiles; ++file)
    MakeFile(Root() / std::string("f").append(std::to_string(100000 + file)).append(".wav"));
  Open();
  std::vector<int> seen;
  bool buttonsDisabled = true;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    seen.push_back(m_window->JobList().rowCount());
    if (m_window->Scanning())
      buttonsDisabled = buttonsDisabled && !Control<QPushButton>("源文件按钮")->isEnabled() &&
                        !Control<QPushButton>("确定按钮")->isEnabled();
  });
  probe.start(0);
  ChooseSource(Rooted(""));
  probe.stop();
  ASSERT_EQ(m_window->JobList().rowCount(), kFiles);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int rows) { return rows > 0 && rows < kFiles; }));
  EXPECT_TRUE(buttonsDisabled);
  EXPECT_TRUE(Control<QPushButton>("源文件按钮")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>("确定按钮")->isEnabled());
}

// "Open With": the window lists the files it was opened with, alone, beside
// the output folder it remembers; Start converts them, not the source
// folder the box showed before.
TEST_F(ConverterWindowTest, OpensWithTheFilesAFileManagerHandsIt) {
  MakeFile(Root() / "music/old.flac");
  MakeFile(Root() / "picked/a.flac");
  MakeFile(Root() / "picked/sub/b.ogg");
  fs::create_directories(Root() / "out");
  Open();
  Control<QLineEdit>("源文件编辑框")->setText(Rooted("music"));
  Control<QLineEdit>("输出目录编辑框")->setText(Rooted("out"));
  m_window->close();

  Open();
  m_window->OpenSources({QFile::encodeName(Rooted("picked/a.flac")), QFile::encodeName(Rooted("picked/sub/b.ogg"))});
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->Scanning(); })) << "the scan did not end";
  ASSERT_EQ(m_window->JobList().rowCount(), 2);
  EXPECT_EQ(Cell(0, 2), Rooted("picked/a.flac"));
  EXPECT_EQ(Cell(1, 2), Rooted("picked/sub/b.ogg"));
  EXPECT_TRUE(Control<QLineEdit>("源文件编辑框")->text().isEmpty());
  EXPECT_EQ(Control<QLineEdit>("输出目录编辑框")->text(), Rooted("out"));
  Control<QPushButton>("确定按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->BatchRunning(); })) << "the batch did not end";
  // The batch's workers convert side by side, in no set order.
  std::vector<std::string> converted = m_engine.ConvertedNames();
  std::sort(converted.begin(), converted.end());
  EXPECT_EQ(converted, (std::vector<std::string>{"a.flac", "b.ogg"}));

  // One folder: the box shows it, as if chosen with its button.
  m_window->OpenSources({QFile::encodeName(Rooted("picked"))});
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->Scanning(); })) << "the scan did not end";
  EXPECT_EQ(Control<QLineEdit>("源文件编辑框")->text(), Rooted("picked"));
  EXPECT_EQ(m_window->JobList().rowCount(), 2);
}

// Closing the window while it scans stops the scan: the window closes once
// the scan has ended, and no row comes after the close.
TEST_F(ConverterWindowTest, ClosingTheWindowEndsARunningScanFirst) {
  constexpr int kFiles = 10000;
  for (int file = 0; file < kFiles; ++file)
    MakeFile(Root() / std::string("f").append(std::to_string(100000 + file)).append(".wav"));
  Open();
  m_window->show();
  m_browser.answers.push_back(Rooted(""));
  Control<QPushButton>("源文件按钮")->click();
  ASSERT_TRUE(m_window->Scanning());
  m_window->close();
  EXPECT_TRUE(m_window->isVisible()) << "it waits for the scan";
  ASSERT_TRUE(RunEventsUntil([&] { return !m_window->isVisible(); })) << "the window did not close";
  EXPECT_FALSE(m_window->Scanning());
  // No turn of the event loop came between the click and the close, so
  // nothing the scan found was handed over.
  EXPECT_EQ(m_window->JobList().rowCount(), 0);
  EXPECT_TRUE(fs::exists(m_settings.File())) << "the settings are saved as the window closes";
}

// The folders, the format, the extension and the options come back in the
// next window; a folder gone meanwhile does not.
TEST_F(ConverterWindowTest, KeepsItsSettingsBetweenRuns) {
  fs::create_directories(Root() / "music");
  fs::create_directories(Root() / "out");
  Open();
  Control<QLineEdit>("源文件编辑框")->setText(Rooted("music"));
  Control<QLineEdit>("输出目录编辑框")->setText(Rooted("out"));
  Control<QComboBox>("解码器组合框")->setCurrentIndex(3);
  Control<QComboBox>("声道组合框")->setCurrentIndex(3);  // ".wav"
  Control<QCheckBox>("保留目录结构_复选框")->setChecked(true);
  Control<QComboBox>("已存在文件_组合框")->setCurrentIndex(2);
  m_window->close();
  EXPECT_TRUE(fs::exists(m_settings.File()));

  Open();
  EXPECT_EQ(Control<QLineEdit>("源文件编辑框")->text(), Rooted("music"));
  EXPECT_EQ(Control<QLineEdit>("输出目录编辑框")->text(), Rooted("out"));
  EXPECT_EQ(Control<QComboBox>("文件类型_组合框")->currentText(), QStringLiteral("riff-mp3"));
  EXPECT_EQ(Control<QComboBox>("解码器组合框")->currentIndex(), 3);
  EXPECT_EQ(Control<QComboBox>("声道组合框")->currentText(), QStringLiteral(".wav"));
  EXPECT_TRUE(Control<QCheckBox>("保留目录结构_复选框")->isChecked());
  EXPECT_EQ(Control<QComboBox>("已存在文件_组合框")->currentIndex(), 2);
  EXPECT_EQ(m_window->JobList().rowCount(), 0) << "a restored source is scanned when it is used";
  // Another type, its setting, an extension of the user's and album gain.
  QComboBox* types = Control<QComboBox>("文件类型_组合框");
  types->setCurrentIndex(types->findText(QStringLiteral("flac")));
  Control<QComboBox>("解码器组合框")->setCurrentIndex(8);
  Control<QComboBox>("声道组合框")->setCurrentIndex(3);  // ".wav"
  Control<QCheckBox>("回放增益_复选框")->setChecked(true);
  Control<QComboBox>("回放增益_组合框")->setCurrentIndex(1);
  m_window->close();

  Open();
  EXPECT_EQ(Control<QComboBox>("文件类型_组合框")->currentText(), QStringLiteral("flac"));
  EXPECT_EQ(Control<QComboBox>("解码器组合框")->currentText(), QStringLiteral("压缩级别 8"));
  EXPECT_EQ(Control<QComboBox>("声道组合框")->currentText(), QStringLiteral(".wav"));
  EXPECT_TRUE(Control<QCheckBox>("回放增益_复选框")->isChecked());
  EXPECT_EQ(Control<QComboBox>("回放增益_组合框")->currentIndex(), 1);
  EXPECT_TRUE(Control<QComboBox>("回放增益_组合框")->isEnabled());
  // And back to riff-mp3 for the rest.
  types = Control<QComboBox>("文件类型_组合框");
  types->setCurrentIndex(types->findText(QStringLiteral("riff-mp3")));
  m_window->close();

  fs::remove(Root() / "out");
  fs::remove(Root() / "music");
  Open({"8 kBit/s, 8000 Hz, 单声道", "128 kBit/s, 44100 Hz, 立体声"});  // the saved format is not offered now
  EXPECT_TRUE(Control<QLineEdit>("源文件编辑框")->text().isEmpty());
  EXPECT_TRUE(Control<QLineEdit>("输出目录编辑框")->text().isEmpty());
  EXPECT_EQ(Control<QComboBox>("解码器组合框")->currentIndex(), 1) << "the usual start";
  EXPECT_EQ(Control<QComboBox>("声道组合框")->currentText(), QStringLiteral(".wav"));
}

// Settings kept by an earlier build, before there were types, are riff-mp3's;
// one that kept no extension, as a fresh window's Start used to, gets ".mp3".
TEST_F(ConverterWindowTest, SettingsOfAnEarlierBuildAreRiffMp3sAndGetAnExtension) {
  {
    QSettings old(QString::fromStdString(m_settings.File().string()), QSettings::IniFormat);
    old.setValue("format", QStringLiteral("320 kBit/s, 48000 Hz, 立体声"));
    old.setValue("extension", QString());
    old.setValue("existing", QStringLiteral("overwrite"));
  }
  Open();
  EXPECT_EQ(Control<QComboBox>("文件类型_组合框")->currentText(), QStringLiteral("riff-mp3"));
  EXPECT_EQ(Control<QComboBox>("解码器组合框")->currentText(), QStringLiteral("320 kBit/s, 48000 Hz, 立体声"));
  EXPECT_EQ(Control<QComboBox>("声道组合框")->currentText(), QStringLiteral(".mp3"));
}

}  // namespace
