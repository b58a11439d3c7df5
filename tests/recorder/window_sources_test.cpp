// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's recording source and volumes: each source pick, and
// the two sliders, which set the volumes on every move by the user and on
// none of the program's own.
#include "tests/recorder/RecorderWindowFixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST_F(RecorderWindowTest, SourcePicksFollowTheTable) {
  struct SourceCase {
    int item;
    const char* caption;  // after the pick
    int selectedLine;
    int sourcePosition;
  };
  const SourceCase cases[] = {
      {1, "MonoMix音量(&V)", kMonoMixLine, 5000 / 257},
      {2, "CD唱机音量(&V)", kCdLine, 20000 / 257},
      {4, "线路输入音量(&V)", kLineInLine, 10000 / 257},
      {0, "线路输入音量(&V)", kMicLine, 10000 / 257},   // caption and second slider unchanged
      {5, "StereoMix音量(&V)", kMicLine, 30000 / 257},  // "默认" selects nothing
      {3, "StereoMix音量(&V)", kStereoMixLine, 30000 / 257},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    Pick("设备_组合框", c.item);
    EXPECT_EQ(Label("标签5")->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(SelectedLine(), c.selectedLine);
    EXPECT_EQ(Slider("滑块条1")->value(), 155);
    EXPECT_EQ(Slider("滑块条2")->value(), c.sourcePosition);
  }
}

TEST_F(RecorderWindowTest, SliderMovesByTheUserSetTheVolumes) {
  QSlider* source = Slider("滑块条2");
  source->setValue(99);  // the program's own change writes nothing
  EXPECT_EQ(Volume(kStereoMixLine), 30000u);
  QTest::keyClick(source, Qt::Key_Right);
  EXPECT_EQ(source->value(), 100);
  EXPECT_EQ(Volume(kStereoMixLine), 25700u);
  EXPECT_EQ(Volume(kCdLine), 15000u);
  EXPECT_EQ(Volume(kLineInLine), 15000u);
  EXPECT_EQ(Volume(kAuxLine), 15000u);
  EXPECT_EQ(Volume(kMonoMixLine), 5000u);

  QSlider* mic = Slider("滑块条1");
  QTest::keyClick(mic, Qt::Key_Left);
  EXPECT_EQ(Volume(kMicLine), 154u * 257u);
}

TEST_F(RecorderWindowTest, DragSetsTheVolumeOnEveryMoveButNotOnRelease) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QSlider* mic = Slider("滑块条1");
  mic->setValue(0);
  mixer->ClearCalls();
  // The handle sits at the left end at position 0.
  const QPoint start(4, mic->height() / 2);
  QTest::mousePress(mic, Qt::LeftButton, Qt::NoModifier, start);
  for (int x = 20; x <= 80; x += 20) QTest::mouseMove(mic, QPoint(x, start.y()));
  const std::size_t writesWhileDragging = mixer->CountCalls(MixerFunction::SetControlDetails);
  const int position = mic->sliderPosition();
  QTest::mouseRelease(mic, Qt::LeftButton, Qt::NoModifier, QPoint(80, start.y()));
  EXPECT_GT(position, 0);
  EXPECT_GE(writesWhileDragging, 2u);
  EXPECT_EQ(mixer->CountCalls(MixerFunction::SetControlDetails), writesWhileDragging);
  EXPECT_EQ(Volume(kMicLine), static_cast<DWORD>(position) * 257u);
}

}  // namespace
