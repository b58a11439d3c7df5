// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's live display: the time tick's seconds, position and
// status, a display that stands still while paused, and the waveform that
// follows the probe's blocks.
#include "tests/recorder/RecorderWindowFixture.h"

#include "recorder/DisplayText.h"
#include "recorder/LineChart.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DisplayCase {
  int channelItem, rateItem, sizeItem;
  int frames;
  std::int32_t bytes;
  const char* seconds;
};

TEST_F(RecorderWindowTest, TimeTickShowsSecondsPositionAndStatus) {
  const DisplayCase cases[] = {
      {0, 0, 1, 12000, 24000, "1.5"},   // default format
      {1, 3, 1, 88200, 352800, "2"},    // 44100 Hz stereo 16 bits, 2 s
      {0, 0, 0, 12345, 12345, "1.54"},  // 8000 Hz mono 8 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    MakeWindow();
    Pick("声道_组合框", c.channelItem);
    Pick("采样率_组合框", c.rateItem);
    Pick("采样大小_组合框", c.sizeItem);
    Click("录制_按钮");
    AdvanceFrames(c.frames);
    ASSERT_EQ(window->Recorder().GetRecordedBytes(), c.bytes);
    window->TimeTimer().Tick();
    EXPECT_EQ(window->windowTitle(),
              DisplayText::StartCaption() + QStringLiteral(" 已经录制时间(秒):") + QString::fromUtf8(c.seconds));
    EXPECT_EQ(Label("位置_标签")->text(),
              QStringLiteral("位置:\r\n") + QString::number(c.bytes) + QStringLiteral("/字节"));
    EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("正在录制..."));
  }
}

TEST_F(RecorderWindowTest, WhilePausedTheDisplayStandsStill) {
  Click("录制_按钮");
  AdvanceFrames(4000);
  window->TimeTimer().Tick();
  Click("暂停_按钮");
  const QString caption = window->windowTitle();
  const QString position = Label("位置_标签")->text();
  // The display changes only on the time timer's tick, and a stopped timer
  // does not tick.
  EXPECT_FALSE(window->TimeTimer().IsRunning());
  AdvanceFrames(4000);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->windowTitle(), caption);
  EXPECT_EQ(Label("位置_标签")->text(), position);

  Click("继续_按钮");
  AdvanceFrames(4000);
  window->TimeTimer().Tick();
  EXPECT_EQ(Label("位置_标签")->text(), DisplayText::Position(16000));
}

TEST_F(RecorderWindowTest, WaveformTickCopiesTheProbesFirstHundredSamples) {
  Click("录制_按钮");
  // One block of the sim signal (frame numbers) fills the probe's buffer,
  // and no more: the scripted clock stands still until the test moves it,
  // so once the probe has handed the block on, its samples cannot change
  // between the tick and the comparison.
  wave->AdvanceFrames(2048);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        std::int16_t last = 0;
        window->Probe().GetSample(last, 100);
        return last == 99;
      },
      5000));
  window->WaveformTimer().Tick();
  for (int j = 0; j < 100; ++j) {
    std::int16_t sample = 0;
    ASSERT_TRUE(window->Probe().GetSample(sample, j + 1));
    EXPECT_EQ(Chart()->ValueAt(j), static_cast<double>(sample)) << j;
  }
}

TEST_F(RecorderWindowTest, TheChartFollowsEachNewProbeBlockWithoutAPoll) {
  Click("录制_按钮");
  ASSERT_TRUE(window->WaveformTimer().IsRunning());
  // Each block reaches the chart by itself: the device's frame numbers make
  // the hundredth sample of every block new.
  for (int block = 0; block < 3; ++block) {
    const double expected = 2048.0 * block + 99;
    wave->AdvanceFrames(2048);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chart()->ValueAt(99) == expected; }, 5000))
        << "block " << block << " shows " << Chart()->ValueAt(99);
  }

  // Paused, new blocks leave the chart as it was: only the waveform timer's
  // tick copies a block, and a stopped timer ignores the probe's wake-ups.
  Click("暂停_按钮");
  EXPECT_FALSE(window->WaveformTimer().IsRunning());
  wave->AdvanceFrames(2048);
  QCoreApplication::processEvents();
  EXPECT_EQ(Chart()->ValueAt(99), 2048.0 * 2 + 99);
}

TEST_F(RecorderWindowTest, WaveformTickDoesNothingWhileNotRecording) {
  wave->AdvanceFrames(2048);
  Chart()->SetCurrentPoint(5);
  Chart()->SetValue(-77.0);
  window->WaveformTimer().Tick();
  EXPECT_EQ(Chart()->ValueAt(5), -77.0);
}

}  // namespace
