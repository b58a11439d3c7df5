// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window from the keyboard and through a screen reader, in
// each language: Tab from top to bottom and out of the job list, an Alt key
// for every field and button, and a name and a description for every
// control.
#include "converter/CConverterWindow.h"
#include "program/ProgramLanguage.h"
#include "tests/support/KeyboardAccess.h"

#include "ConverterTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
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

class ConverterWindowKeyboardTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    EnsureApplication();
    m_language.emplace(QStringLiteral("converter"), QStringList{QString::fromUtf8(GetParam())});
    ASSERT_TRUE(m_language->IsInstalled()) << GetParam();
    m_engine.formats = {"128 kBit/s, 44100 Hz, 立体声"};
    m_window = std::make_unique<CConverterWindow>(m_engine, m_browser);
  }
  bool English() const { return !m_language->IsChinese(); }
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

INSTANTIATE_TEST_SUITE_P(Languages, ConverterWindowKeyboardTest, ::testing::Values("zh-CN", "en-US"),
                         [](const auto& test) { return std::string(test.param).substr(0, 2); });

// With rows in the list, Tab still goes from the list to the buttons under
// it; while a batch runs, Stop takes the place of the disabled Start.
TEST_P(ConverterWindowKeyboardTest, TabVisitsEveryControlFromTopToBottomAndLeavesTheList) {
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

TEST_P(ConverterWindowKeyboardTest, EveryControlHasItsOwnKeyAndANameInTheLanguage) {
  ExpectKeysAndNames(*m_window, kControls, English());
}

// Inside the list the arrow keys move the current row; Alt+S starts the
// batch from wherever the focus is.
TEST_P(ConverterWindowKeyboardTest, ArrowsMoveInTheListAndAltSStarts) {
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
