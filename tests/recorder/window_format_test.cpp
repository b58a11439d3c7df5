// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's format boxes: a pick sets the recorder's format from
// the item values, the channel pick shows the matching source, and only the
// user's pick runs a handler.
#include "tests/recorder/RecorderWindowFixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST_F(RecorderWindowTest, ChannelPickSetsTheFormatAndOnlyShowsTheMatchingSource) {
  Pick("设备_组合框", 2);  // CD: 标签5 and the selector follow the user's pick
  ASSERT_EQ(Label("标签5")->text(), QStringLiteral("CD唱机音量(&V)"));
  ASSERT_EQ(SelectedLine(), static_cast<int>(kCdLine));
  mixer->ClearCalls();

  Pick("声道_组合框", 1);
  std::int32_t channels = 0, rate = 0, bits = 0;
  window->Recorder().GetFormat(&channels, &rate, &bits);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(Combo("设备_组合框")->currentText(), QStringLiteral("StereoMix"));
  // No source handler ran: caption, selector and mixer untouched.
  EXPECT_EQ(Label("标签5")->text(), QStringLiteral("CD唱机音量(&V)"));
  EXPECT_EQ(SelectedLine(), static_cast<int>(kCdLine));
  EXPECT_TRUE(mixer->Calls().empty());

  Pick("声道_组合框", 0);
  EXPECT_EQ(Channels(), 1);
  EXPECT_EQ(Combo("设备_组合框")->currentText(), QStringLiteral("MonoMix"));
  EXPECT_TRUE(mixer->Calls().empty());
}

TEST_F(RecorderWindowTest, KeyboardPickRunsTheHandlerButTheProgramsOwnSelectionDoesNot) {
  Combo("声道_组合框")->setCurrentIndex(1);
  EXPECT_EQ(Channels(), 1);
  Combo("声道_组合框")->setCurrentIndex(0);
  QTest::keyClick(Combo("声道_组合框"), Qt::Key_Down);
  EXPECT_EQ(Combo("声道_组合框")->currentIndex(), 1);
  EXPECT_EQ(Channels(), 2);
}

TEST_F(RecorderWindowTest, FormatPicksSetTheItemValues) {
  Pick("采样率_组合框", 3);
  Pick("采样大小_组合框", 0);
  std::int32_t channels = 0, rate = 0, bits = 0;
  window->Recorder().GetFormat(&channels, &rate, &bits);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(Combo("设备_组合框")->currentText(), QStringLiteral("StereoMix"));
}

}  // namespace
