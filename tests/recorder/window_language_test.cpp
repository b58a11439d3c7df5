// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window in each of its languages: what it shows at start-up,
// that every text it can show fits its control at the designed places and
// font, and how the keyboard and a screen reader reach its controls.
#include "tests/recorder/RecorderWindowFixture.h"

#include "capture/FreeDiskSpace.h"
#include "program/ProgramLanguage.h"
#include "recorder/CompactLabel.h"
#include "recorder/DiskSpaceStatus.h"
#include "recorder/DisplayText.h"
#include "recorder/LevelMeter.h"
#include "recorder/RecordingSave.h"
#include "recorder/RecoveryOffer.h"
#include "recorder/RecoveryQuestion.h"
#include "recorder/SoundServerNames.h"
#include "tests/support/KeyboardAccess.h"
#include "tests/support/LanguageTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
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

// The window made after the program's language is installed, as main() does.
class RecorderWindowLanguageTest : public RecorderWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    m_language.emplace(QStringLiteral("recorder"), QStringList{QString::fromUtf8(GetParam())});
    ASSERT_TRUE(m_language->IsInstalled()) << GetParam();
    MakeWindow();
  }
  bool English() const { return !m_language->IsChinese(); }
  QString InLanguage(const char* chinese, const char* english) const {
    return QString::fromUtf8(English() ? english : chinese);
  }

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

INSTANTIATE_TEST_SUITE_P(Languages, RecorderWindowLanguageTest, ::testing::Values("zh-CN", "en-US"),
                         [](const auto& test) { return std::string(test.param).substr(0, 2); });

TEST_P(RecorderWindowLanguageTest, StartUpTexts) {
  const ShownTextCase texts[] = {
      {"标签1", "线路数(&H):", "C&han.:"},
      {"标签2", "采样率(&A):", "R&ate:"},
      {"标签3", "采样大小(&B):", "&Bits:"},
      {"延时_标签", "延迟*/秒进行操作(&T)", "S&tart in * s"},
      {"标签6", "打开录制设备(&F)", "Record &from"},
      {"标签4", "麦克风音量(&M)", "&Mic volume"},
      {"标签5", "StereoMix音量(&V)", "Stereo Mix &vol."},
      {"录制_按钮", "录制(&R)", "&Record"},
      {"暂停_按钮", "暂停(&P)", "&Pause"},
      {"继续_按钮", "继续(&C)", "&Cont."},
      {"停止_按钮", "停止(&S)", "&Stop"},
      {"位置_标签", "位置:", "Position:"},
      {"作者_面板", "作者:Quillmoor 项目组", "Author: Quillmoor team"},
      {"网站_面板", "官方网站:www.quillmoor.example", "Website: www.quillmoor.example"},
  };
  ExpectShownTexts(*window, texts, English());
  const ItemTextsCase boxes[] = {
      {"声道_组合框", {"单声道", "立体声双声道"}, {"Mono", "Stereo"}},
      {"采样率_组合框",
       {"8000HZ", "11025HZ", "22050HZ", "44100HZ", "48000HZ"},
       {"8000 Hz", "11025 Hz", "22050 Hz", "44100 Hz", "48000 Hz"}},
      {"采样大小_组合框", {"8", "16"}, {"8", "16"}},
      {"设备_组合框",
       {"麦克风", "MonoMix", "CD唱机", "StereoMix", "线路输入", "默认"},
       {"Microphone", "Mono Mix", "CD player", "Stereo Mix", "Line in", "Default"}},
  };
  ExpectItemTexts(*window, boxes, English());

  EXPECT_EQ(window->windowTitle(), InLanguage("Quillmoor录音机V1.0.0 【www.quillmoor.example】",
                                              "Quillmoor Sound Recorder V1.0.0 [www.quillmoor.example]"));
  Click("录制_按钮");
  Advance(1000);
  window->TimeTimer().Tick();
  EXPECT_EQ(window->windowTitle(),
            InLanguage("Quillmoor录音机V1.0.0 【www.quillmoor.example】 已经录制时间(秒):1",
                       "Quillmoor Sound Recorder V1.0.0 [www.quillmoor.example] Recorded (s): 1"));
  EXPECT_EQ(Label("提示标签")->text(), InLanguage("正在录制...", "Recording..."));
  EXPECT_EQ(Label("位置_标签")->text(), InLanguage("位置:\r\n16000/字节", "Position:\r\n16000 B"));
}

// What the desktop's volume controls call the recorder and its two streams.
TEST_P(RecorderWindowLanguageTest, SoundServerNames) {
  EXPECT_EQ(SoundServerNames::Application(), InLanguage("录音机", "Sound Recorder"));
  EXPECT_EQ(SoundServerNames::Recording(), InLanguage("录音", "Recording"));
  EXPECT_EQ(SoundServerNames::Waveform(), InLanguage("波形", "Waveform"));
}

// The question about a recording an earlier run left, and its answers.
TEST_P(RecorderWindowLanguageTest, TheRecoveryQuestion) {
  const QString text = RecoveryOffer::QuestionText(12);
  EXPECT_EQ(text, InLanguage("发现未保存的录音 (12 秒)，是否保存?", "Found an unsaved recording (12 s). Save it?"));
  QStringList buttons;
  QTimer::singleShot(0, [&buttons] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    box->escapeButton()->click();
  });
  QtRecoveryQuestion asked;
  EXPECT_EQ(asked.Ask(window.get(), text), RecoveryQuestion::Answer::later);
  buttons.sort();
  QStringList expected = English() ? QStringList{"Discard", "Later", "Save"} : QStringList{"丢弃", "保存", "稍后"};
  expected.sort();
  EXPECT_EQ(buttons, expected);
}

// The room a text needs in a widget's font, lines and all.
QSize TextSize(const QWidget* widget, const QString& text) {
  QString lines = text;
  lines.remove(QLatin1Char('\r'));
  return widget->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, lines).size();
}

void ExpectFits(const QLabel* label) {
  const QSize need = TextSize(label, DrawnText(label->text()));
  EXPECT_LE(need.width(), label->contentsRect().width()) << label->text().toStdString();
  EXPECT_LE(need.height(), label->contentsRect().height()) << label->text().toStdString();
}

TEST_P(RecorderWindowLanguageTest, EveryTextFitsItsControl) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    // Checked below with their texts.
    if (label->objectName() == QStringLiteral("提示标签") || label->objectName() == QStringLiteral("位置_标签"))
      continue;
    ExpectFits(label);
  }
  // 标签5 names the source that each item picks; the delay label shows the
  // countdown's numbers.
  for (int item = 0; item < Combo("设备_组合框")->count(); ++item) {
    Pick("设备_组合框", item);
    ExpectFits(Label("标签5"));
  }
  DelayBox()->setText(QStringLiteral("99"));
  ExpectFits(Label("延时_标签"));
  DelayBox()->clear();
  // The position shows counts of up to seven digits, as the form's 72
  // pixels did; longer ones are cut at the label's edge.
  auto* position = Find<CompactLabel>("位置_标签");
  position->setText(DisplayText::Position(9999999));
  ASSERT_EQ(position->Lines().size(), 2);
  for (const QString& line : position->Lines())
    EXPECT_LE(TextSize(position, line).width(), position->width()) << line.toStdString();
  EXPECT_LE(2 * position->LinePitch(), position->height());
  QLabel* status = Label("提示标签");
  const QString statuses[] = {
      RecorderWindow::tr("正在录制..."),
      RecorderWindow::tr("无法开始录音"),
      RecorderWindow::tr("录音已中断"),
      RecorderWindow::tr("所选录音源不可用"),
      RecorderWindow::tr("已暂停"),
      DisplayText::LostAudio(999 * 16000 / 10, 16000),  // 99.9 s
      QCoreApplication::translate("RecordingSave", RecordingSave::kSavedStatus),
      QCoreApplication::translate("RecordingSave", RecordingSave::kNotSavedStatus),
      QCoreApplication::translate("RecordingSave", "保存失败"),
      DiskSpaceStatus::Warning(DiskSpaceStatus::kWarnSeconds - 1),
  };
  for (const QString& text : statuses) EXPECT_LE(TextSize(status, text).width(), status->width()) << text.toStdString();
  // A sentence a little wider than the label at the dialog font is shown
  // whole in a smaller one.
  // The disk runs low under a running recording, which the writer finds in
  // its once-a-second measure.
  std::atomic<std::int64_t> freeBytes{std::int64_t{1} << 40};
  ScopedFreeDiskSpace freeSpace([&freeBytes](int) { return freeBytes.load(); });
  Click("录制_按钮");
  freeBytes = std::int64_t{5} * 16000;
  const QString diskFull = QCoreApplication::translate("DiskSpaceStatus", DiskSpaceStatus::kStopped);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Advance(100);
        window->TimeTimer().Tick();
        return status->text() == diskFull;
      },
      10000));
  EXPECT_LE(TextSize(status, diskFull).width(), status->width());
  EXPECT_LE(TextSize(status, diskFull).height(), status->height());
  // The level meter's lamp takes what its bar leaves of it.
  auto* meter = Find<LevelMeter>("电平表");
  meter->ShowClippedSamples(999);
  EXPECT_LE(TextSize(meter, meter->ClipText()).width(), meter->width() - meter->width() * 58 / 100 - 4)
      << meter->ClipText().toStdString();
  for (QPushButton* button : window->findChildren<QPushButton*>())
    EXPECT_LE(TextSize(button, DrawnText(button->text())).width() + 8, button->width()) << button->text().toStdString();
  for (QComboBox* box : window->findChildren<QComboBox*>()) {
    for (int i = 0; i < box->count(); ++i)
      EXPECT_LE(TextSize(box, box->itemText(i)).width(), ComboTextRoom(box)) << box->itemText(i).toStdString();
    EXPECT_LE(TextSize(box, box->itemText(0)).height(), box->height()) << box->objectName().toStdString();
  }
}

// From the keyboard and through a screen reader: the focus starts on Record
// and Tab goes on to its companions and then the settings, every field and
// button has its Alt key, every control its name and description, and
// Space pauses and continues a recording.

TEST_P(RecorderWindowLanguageTest, TheFocusStartsOnRecordAndTabGoesOnToTheSettings) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), Button("录制_按钮"));
  // Pause, Continue and Stop wait for the first recording.
  EXPECT_EQ(ExpectTabOrder(*window, kControls).size(), 9u);
  ASSERT_NO_FATAL_FAILURE(RecordAndStop());
  EXPECT_EQ(ExpectTabOrder(*window, kControls).size(), 12u) << "all eleven, and back to Record";
}

TEST_P(RecorderWindowLanguageTest, EveryControlHasItsOwnKeyAndANameInTheLanguage) {
  ASSERT_NO_FATAL_FAILURE(RecordAndStop());
  ExpectKeysAndNames(*window, kControls, English());
  // The second slider is named after the source it sets.
  Pick("设备_组合框", 2);
  EXPECT_EQ(Slider("滑块条2")->accessibleName().toStdString(), English() ? "CD player vol." : "CD唱机音量");
}

// Space pauses and continues whichever control has the focus, the Record
// button too, as long as a recording runs; before and after, it presses the
// button that has the focus.
TEST_P(RecorderWindowLanguageTest, SpacePausesAndContinuesWhileARecordingRuns) {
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
