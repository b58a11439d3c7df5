// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's layout and start-up: every control at its place with
// its text and items, the status bar, what start-up shows and selects, and
// the window with no device and no mixer.
#include "tests/recorder/RecorderWindowFixture.h"

#include "recorder/CompactLabel.h"
#include "recorder/DisplayText.h"

#include <QGroupBox>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Checks the window as it stands after construction, before a recording runs. Widgets are looked
// up by object name and their public state is compared with literal values, so a renamed control
// fails as surely as a moved one. The fixture's tests share its window and simulated mixer; the
// last test builds its own, because its backends must have no devices before the window is
// constructed. One test also grabs pixels, since a fault in what a label paints does not show in
// its properties.
struct ControlCase {
  const char* name;
  QRect place;
  const char* text;  // nullptr: no text to check
};

TEST_F(RecorderWindowTest, EveryControlSitsAtItsPlaceWithItsText) {
  const ControlCase cases[] = {
      {"标签1", {7, 15, 60, 24}, "线路数(&H):"},
      {"声道_组合框", {67, 15, 104, 20}, nullptr},
      {"标签2", {175, 15, 60, 24}, "采样率(&A):"},
      {"采样率_组合框", {235, 15, 100, 20}, nullptr},
      {"标签3", {339, 15, 72, 24}, "采样大小(&B):"},
      {"采样大小_组合框", {411, 15, 100, 20}, nullptr},
      {"曲线图控件1", {8, 47, 503, 104}, nullptr},
      {"延时_编辑框", {7, 159, 56, 20}, ""},
      {"延时_标签", {71, 159, 128, 20}, "延迟*/秒进行操作(&T)"},
      {"标签6", {207, 159, 100, 20}, "打开录制设备(&F)"},
      {"设备_组合框", {311, 159, 112, 20}, nullptr},
      {"标签4", {7, 183, 80, 20}, "麦克风音量(&M)"},
      {"滑块条1", {87, 183, 160, 20}, nullptr},
      {"标签5", {247, 183, 104, 20}, nullptr},
      {"滑块条2", {351, 183, 168, 20}, nullptr},
      {"录制_按钮", {7, 215, 50, 24}, "录制(&R)"},
      {"暂停_按钮", {79, 215, 50, 24}, "暂停(&P)"},
      {"继续_按钮", {151, 215, 50, 24}, "继续(&C)"},
      {"停止_按钮", {223, 215, 50, 24}, "停止(&S)"},
      {"位置_标签", {287, 215, 72, 24}, "位置:"},
      {"提示标签", {375, 215, 136, 24}, ""},
  };
  auto* group = Find<QGroupBox>("分组框1");
  EXPECT_EQ(group->geometry(), QRect(1, 1, 524, 247));
  for (const auto& c : cases) {
    auto* widget = Find<QWidget>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), group) << c.name;
    EXPECT_EQ(widget->geometry(), c.place) << c.name;
    if (!c.text) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
  }
  EXPECT_EQ(window->pos(), QPoint(50, 50));
}

TEST_F(RecorderWindowTest, ThePositionLabelShowsTheGroupBoxBehindIt) {
  // The label paints its own background, so that a new count repaints the
  // label alone; what it paints there must be what lies behind it.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* position = Find<CompactLabel>("位置_标签");
  ASSERT_TRUE(position->testAttribute(Qt::WA_OpaquePaintEvent));
  // The label's geometry is relative to the group box, while grab() takes window coordinates, so
  // the box's offset is added: (287, 215) moved by (1, 1) gives (288, 216). At 72 wide the right
  // edge is then 359, and the blank strip covers columns 348 to 359.
  const QRect area = position->geometry().translated(position->parentWidget()->pos());
  // The right-hand columns hold no text of the start-up caption "位置:".
  const QRect blank(area.right() - 11, area.top(), 12, area.height());
  const QImage shown = window->grab(blank).toImage();
  position->hide();
  // With the label hidden, the same strip holds what the group box paints there, which is the
  // reference for the comparison.
  const QImage behind = window->grab(blank).toImage();
  position->show();
  // Two null images compare equal, so an empty grab has to be ruled out before the comparison
  // means anything.
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown, behind);
  // The caption itself is still drawn.
  EXPECT_NE(window->grab(area).toImage(), [&] {
    // The label is shown again before the lambda returns, because C++ does not fix which argument
    // is evaluated first and the other grab needs the label visible.
    position->hide();
    QImage image = window->grab(area).toImage();
    position->show();
    return image;
  }());
}

TEST_F(RecorderWindowTest, ComboBoxesCarryTheirItemValues) {
  struct Item {
    const char* text;
    int value;
  };
  const std::pair<const char*, std::vector<Item>> boxes[] = {
      {"声道_组合框", {{"单声道", 1}, {"立体声双声道", 2}}},
      {"采样率_组合框",
       {{"8000HZ", 8000}, {"11025HZ", 11025}, {"22050HZ", 22050}, {"44100HZ", 44100}, {"48000HZ", 48000}}},
      {"采样大小_组合框", {{"8", 8}, {"16", 16}}},
      {"设备_组合框", {{"麦克风", 0}, {"MonoMix", 1}, {"CD唱机", 2}, {"StereoMix", 3}, {"线路输入", 4}, {"默认", 5}}},
  };
  for (const auto& [name, items] : boxes) {
    QComboBox* box = Combo(name);
    ASSERT_EQ(box->count(), static_cast<int>(items.size())) << name;
    for (int i = 0; i < box->count(); ++i) {
      EXPECT_EQ(box->itemText(i), QString::fromUtf8(items[static_cast<std::size_t>(i)].text)) << name;
      EXPECT_EQ(box->itemData(i).toInt(), items[static_cast<std::size_t>(i)].value) << name;
    }
  }
}

TEST_F(RecorderWindowTest, StatusBarHasTwoFixedPanels) {
  auto* bar = Find<QStatusBar>("状态条");
  // QRect::bottom() is top + height - 1, the last row inside the rectangle, so a bar flush with
  // the window's lower edge ends at height - 1.
  EXPECT_EQ(bar->geometry().bottom(), window->height() - 1);
  // Searching from the bar rather than the window also proves that the panels are inside it.
  auto* author = bar->findChild<QLabel*>(QStringLiteral("作者_面板"));
  auto* web = bar->findChild<QLabel*>(QStringLiteral("网站_面板"));
  ASSERT_NE(author, nullptr);
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(author->width(), 200);
  EXPECT_EQ(web->width(), 500);
  EXPECT_EQ(author->text(), QStringLiteral("作者:") + DisplayText::Author());
  EXPECT_EQ(web->text(), QStringLiteral("官方网站:") + DisplayText::kWebAddress);
}

TEST_F(RecorderWindowTest, StartUpShowsTheDefaultFormatAndSelectsStereoMix) {
  EXPECT_EQ(window->windowTitle(), DisplayText::StartCaption());
  EXPECT_EQ(Combo("声道_组合框")->currentText(), QStringLiteral("单声道"));
  EXPECT_EQ(Combo("采样率_组合框")->currentText(), QStringLiteral("8000HZ"));
  EXPECT_EQ(Combo("采样大小_组合框")->currentText(), QStringLiteral("16"));
  EXPECT_EQ(Combo("设备_组合框")->currentText(), QStringLiteral("StereoMix"));
  EXPECT_EQ(Label("标签5")->text(), QStringLiteral("StereoMix音量(&V)"));
  EXPECT_EQ(SelectedLine(), static_cast<int>(kStereoMixLine));

  // The microphone at 40000 of 0..65535 shows at 155 of 0..255; the stereo
  // mix at 30000 at 116.
  QSlider* mic = Slider("滑块条1");
  EXPECT_EQ(mic->minimum(), 0);
  EXPECT_EQ(mic->maximum(), 255);
  EXPECT_EQ(mic->value(), 155);
  QSlider* source = Slider("滑块条2");
  EXPECT_EQ(source->maximum(), 255);
  EXPECT_EQ(source->value(), 116);
  // Loading the sliders wrote nothing to the mixer.
  EXPECT_EQ(mixer->CountCalls(MixerFunction::SetControlDetails), 1u);  // the selection only

  EXPECT_TRUE(window->MixerHandle() != nullptr);
  EXPECT_TRUE(window->Probe().IsMonitorOpen());
  EXPECT_EQ(Chart()->PointCount(), 100);
  EXPECT_EQ(Chart()->CaptionColor(), Chart()->BackgroundColor());

  // Ready.
  EXPECT_TRUE(Button("录制_按钮")->isEnabled());
  for (const char* name : {"暂停_按钮", "继续_按钮", "停止_按钮"}) EXPECT_FALSE(Button(name)->isEnabled()) << name;
  for (const char* name : {"声道_组合框", "采样率_组合框", "采样大小_组合框"})
    EXPECT_TRUE(Combo(name)->isEnabled()) << name;
  EXPECT_TRUE(DelayBox()->isEnabled());
  EXPECT_FALSE(window->TimeTimer().IsRunning());
  EXPECT_FALSE(window->WaveformTimer().IsRunning());
  EXPECT_FALSE(window->DelayTimer().IsRunning());
  EXPECT_EQ(Label("提示标签")->text(), QString());
}

TEST(RecorderWindowNothingThere, NoDeviceAndNoMixerLeaveTheWindowUp) {
  PrivateStateHome state;
  auto wave = std::make_shared<SimWaveInBackend>(0, SimClock::Virtual);
  ScopedWaveInBackend waveScope(wave);
  auto mixer = std::make_shared<SimMixerBackend>(TestMixer());
  mixer->SetDeviceCount(0);
  ScopedMixerBackend mixerScope(mixer);
  RecorderWindow window(std::make_unique<AnsweringDialog>());

  EXPECT_EQ(window.MixerHandle(), nullptr);
  EXPECT_FALSE(window.Probe().IsMonitorOpen());
  auto* source = window.findChild<QSlider*>(QStringLiteral("滑块条2"));
  EXPECT_EQ(source->minimum(), 0);
  EXPECT_EQ(source->maximum(), 0);
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("标签5"))->text(), QStringLiteral("StereoMix音量(&V)"));

  // The window looks for a device with a back-off, and does not tick for it.
  EXPECT_TRUE(window.Reconnect().IsRunning());

  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("录制_按钮")), Qt::LeftButton);
  // No device: the source it would record from is not there.
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("提示标签"))->text(), QStringLiteral("所选录音源不可用"));
  // Nothing started, so nothing can be paused, continued or stopped (and so
  // no empty recording saved), and the format can still be chosen.
  for (const char* name : {"暂停_按钮", "继续_按钮", "停止_按钮"})
    EXPECT_FALSE(window.findChild<QPushButton*>(QString::fromUtf8(name))->isEnabled()) << name;
  EXPECT_TRUE(window.findChild<QComboBox*>(QStringLiteral("声道_组合框"))->isEnabled());
  EXPECT_FALSE(window.TimeTimer().IsRunning());
  EXPECT_FALSE(window.WaveformTimer().IsRunning());
}

}  // namespace
