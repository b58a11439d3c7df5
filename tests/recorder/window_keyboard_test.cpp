// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window from the keyboard and through a screen reader, in each
// language: the focus starts on Record and Tab goes on to its companions and
// then the settings, every field and button has its Alt key, every control
// its name and description, and Space pauses and continues a recording.
#include "tests/recorder/RecorderWindowFixture.h"

#include "program/ProgramLanguage.h"
#include "tests/support/KeyboardAccess.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// In Tab order.
const KeyboardAccessCase kControls[] = {
    {"录制_按钮", 'R', "录制", "Record"},
    {"暂停_按钮", 'P', "暂停", "Pause"},
    {"继续_按钮", 'C', "继续录音", "Continue"},
    {"停止_按钮", 'S', "停止", "Stop"},
    {"声道_组合框", 'H', "声道", "Channels"},
    {"采样率_组合框", 'A', "采样率", "Sample rate"},
    {"采样大小_组合框", 'B', "采样大小", "Sample size"},
    {"延时_编辑框", 'T', "延迟秒数", "Delay in seconds"},
    {"设备_组合框", 'F', "录音源", "Record from"},
    {"滑块条1", 'M', "麦克风音量", "Mic volume"},
    {"滑块条2", 'V', "StereoMix音量", "Stereo Mix vol."},
};

class RecorderWindowKeyboardTest : public RecorderWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    m_language.emplace(QStringLiteral("recorder"), QStringList{QString::fromUtf8(GetParam())});
    ASSERT_TRUE(m_language->IsInstalled()) << GetParam();
    MakeWindow();
  }
  bool English() const { return !m_language->IsChinese(); }
  // A recording that runs and is then stopped, its save cancelled: every
  // control is enabled.
  void RecordAndStop() {
    dialog->answers.push_back(std::nullopt);
    Click("录制_按钮");
    Click("停止_按钮");
    ASSERT_EQ(dialog->asked, 1);
  }
  void PressSpace() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }

  std::optional<ProgramLanguage> m_language;
};

INSTANTIATE_TEST_SUITE_P(Languages, RecorderWindowKeyboardTest, ::testing::Values("zh-CN", "en-US"),
                         [](const auto& test) { return std::string(test.param).substr(0, 2); });

TEST_P(RecorderWindowKeyboardTest, TheFocusStartsOnRecordAndTabGoesOnToTheSettings) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), Button("录制_按钮"));
  // Pause, Continue and Stop wait for the first recording.
  EXPECT_EQ(ExpectTabOrder(*window, kControls).size(), 9u);
  ASSERT_NO_FATAL_FAILURE(RecordAndStop());
  EXPECT_EQ(ExpectTabOrder(*window, kControls).size(), 12u) << "all eleven, and back to Record";
}

TEST_P(RecorderWindowKeyboardTest, EveryControlHasItsOwnKeyAndANameInTheLanguage) {
  ASSERT_NO_FATAL_FAILURE(RecordAndStop());
  ExpectKeysAndNames(*window, kControls, English());
  // The second slider is named after the source it sets.
  Pick("设备_组合框", 2);
  EXPECT_EQ(Slider("滑块条2")->accessibleName().toStdString(), English() ? "CD player vol." : "CD唱机音量");
}

// Space pauses and continues whichever control has the focus, the Record
// button too, as long as a recording runs; before and after, it presses the
// button that has the focus.
TEST_P(RecorderWindowKeyboardTest, SpacePausesAndContinuesWhileARecordingRuns) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  Button("录制_按钮")->setFocus();
  PressSpace();
  ExpectRecordingState();
  const std::int64_t started = window->Recorder().GetRecordedBytes();

  PressSpace();
  EXPECT_FALSE(window->TimeTimer().IsRunning()) << "Space did not pause";
  Advance(500);
  const std::int64_t paused = window->Recorder().GetRecordedBytes();
  Advance(500);
  EXPECT_EQ(window->Recorder().GetRecordedBytes(), paused) << "a paused recording took sound";
  EXPECT_GE(paused, started);

  Slider("滑块条1")->setFocus();
  PressSpace();
  ExpectRecordingState();
  Advance(500);
  EXPECT_GT(window->Recorder().GetRecordedBytes(), paused) << "Space did not continue";

  dialog->answers.push_back(std::nullopt);
  Button("停止_按钮")->setFocus();
  PressSpace();
  EXPECT_EQ(dialog->asked, 0) << "Space paused; it does not press Stop while a recording runs";
  Click("停止_按钮");
  ASSERT_EQ(dialog->asked, 1);
  // No recording runs: Space presses the focused button again.
  dialog->answers.push_back(std::nullopt);
  Button("停止_按钮")->setFocus();
  PressSpace();
  EXPECT_EQ(dialog->asked, 2);
}

}  // namespace
