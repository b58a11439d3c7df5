// SPDX-License-Identifier: GPL-3.0-or-later
// What the Recorder window shows of a recording beyond the form's texts,
// over the scripted devices and mixer: the paused status, the level meter,
// sound the device lost, a device that went away and came back, a picked
// source that is not there, the sliders following changes made elsewhere,
// the 48000 Hz rate, and the probe that captures only beside a recording.
#include "tests/recorder/RecorderWindowFixture.h"

#include "recorder/DisplayText.h"
#include "recorder/LevelMeter.h"
#include "recorder/PcmLevel.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include <cstdint>

namespace {

QString Status(RecorderWindow& window) { return Find<QLabel>(window, "提示标签")->text(); }

TEST_F(RecorderWindowTest, WhileARecordingIsPausedTheStatusSaysSo) {
  dialog->answers.push_back(std::nullopt);
  Click("录制_按钮");
  Advance(100);
  window->TimeTimer().Tick();
  EXPECT_EQ(Status(*window), QStringLiteral("正在录制..."));
  Click("暂停_按钮");
  EXPECT_EQ(Status(*window), QStringLiteral("已暂停"));
  Click("继续_按钮");
  Advance(100);
  window->TimeTimer().Tick();
  EXPECT_EQ(Status(*window), QStringLiteral("正在录制..."));

  // Pause on a stopped recorder pauses nothing.
  Click("停止_按钮");
  Click("暂停_按钮");
  EXPECT_EQ(Status(*window), QStringLiteral("录音未保存"));
}

// The sim signal at 16 bits mono is the frame number as a sample: it climbs
// through 32767 at frame 32767 and is -32768 at frame 32768, the two clipped
// samples of its first 65536 frames.
TEST_F(RecorderWindowTest, TheMeterShowsTheLatestPeakAndCountsClippedSamplesSinceRecord) {
  auto* meter = Find<LevelMeter>("电平表");
  EXPECT_EQ(meter->PeakText(), QString()) << "no reading before a recording";
  Click("录制_按钮");
  AdvanceFrames(20000);
  window->TimeTimer().Tick();
  EXPECT_DOUBLE_EQ(*meter->PeakDbfs(), PcmLevel::Dbfs(19999));
  EXPECT_EQ(meter->PeakText(), QStringLiteral("-4.3 dBFS"));
  EXPECT_EQ(meter->ClippedSamples(), 0u);

  AdvanceFrames(13000);
  window->TimeTimer().Tick();
  EXPECT_EQ(meter->PeakText(), QStringLiteral("0.0 dBFS"));
  EXPECT_EQ(meter->ClippedSamples(), 2u);
  EXPECT_EQ(meter->ClipText(), QStringLiteral("削波 2"));

  // The peak is that of the sound since the last reading; the clips add up.
  AdvanceFrames(1000);  // frames 33000 to 33999: -32536 to -31537
  window->TimeTimer().Tick();
  EXPECT_DOUBLE_EQ(*meter->PeakDbfs(), PcmLevel::Dbfs(32536));
  EXPECT_EQ(meter->ClippedSamples(), 2u);

  // A new recording counts again.
  takeQuestion->answers.push_back(UnsavedTakeQuestion::Answer::discard);
  Click("录制_按钮");
  EXPECT_EQ(meter->ClippedSamples(), 0u);
  EXPECT_EQ(meter->PeakText(), QString());
}

// Before Record the meter shows the picked source's level, from the peaks of
// a meter of its own, not from the probe; while a recording runs that meter
// is closed and the meter shows the recording's level; after Stop it meters
// the source again, and a pick opens it anew on the source picked.
TEST_F(RecorderWindowTest, TheMeterShowsTheSourcesLevelWhileNothingRecords) {
  auto* meter = Find<LevelMeter>("电平表");
  EXPECT_TRUE(window->LevelWatch().IsRunning());
  EXPECT_EQ(wave->OpenPeakMeterCount(), 1u);
  wave->SendPeak(0.5f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return meter->PeakText() == QStringLiteral("-6.0 dBFS"); }, 5000));
  EXPECT_FALSE(window->WaveformTimer().IsRunning()) << "the probe stays as it was";

  Click("录制_按钮");
  EXPECT_EQ(wave->OpenPeakMeterCount(), 0u);
  EXPECT_EQ(meter->PeakText(), QString());
  AdvanceFrames(1000);
  window->TimeTimer().Tick();
  EXPECT_DOUBLE_EQ(*meter->PeakDbfs(), PcmLevel::Dbfs(999));

  Click("停止_按钮");
  EXPECT_EQ(wave->OpenPeakMeterCount(), 1u);
  EXPECT_EQ(meter->PeakText(), QString()) << "no reading of the source yet";
  wave->SendPeak(1.0f);
  ASSERT_TRUE(QTest::qWaitFor([&] { return meter->PeakText() == QStringLiteral("0.0 dBFS"); }, 5000));
  Pick("设备_组合框", 0);
  EXPECT_EQ(wave->OpenPeakMeterCount(), 1u);
  EXPECT_EQ(meter->PeakText(), QString()) << "the meter of the new pick has not read yet";
}

TEST_F(RecorderWindowTest, SoundTheDeviceCouldNotKeepIsShownAsLost) {
  Click("录制_按钮");
  AdvanceFrames(1000);
  window->TimeTimer().Tick();
  EXPECT_EQ(Status(*window), QStringLiteral("正在录制..."));
  wave->OverrunAll(3200);  // 0.4 s at 8000 Hz
  window->TimeTimer().Tick();
  EXPECT_EQ(Status(*window), QStringLiteral("丢失 0.4 秒音频"));
  // The loss stays on show while the recording goes on, and adds up.
  AdvanceFrames(1000);
  window->TimeTimer().Tick();
  EXPECT_EQ(Status(*window), QStringLiteral("丢失 0.4 秒音频"));
  wave->OverrunAll(4800);
  window->TimeTimer().Tick();
  EXPECT_EQ(Status(*window), QStringLiteral("丢失 1 秒音频"));
}

// A recording whose device went away says so, and once the window finds a
// device again it goes on into the same take: after silence as long as the
// time it missed, which lies between the clock's readings around the gap and
// is about the first wait of the window's retries at least; the status reports it
// as lost, and Stop saves the whole take.
TEST_F(RecorderWindowTest, ARecordingWhoseDeviceWentAwayGoesOnWithTheGapAsSilence) {
  using Clock = std::chrono::steady_clock;
  const QString path = dir.filePath(QStringLiteral("interrupted.wav"));
  dialog->answers.push_back(path);
  Click("录制_按钮");
  AdvanceFrames(8000);
  const Clock::time_point beforeLoss = Clock::now();
  wave->DisconnectAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*window) == QStringLiteral("录音已中断"); }, 5000));
  EXPECT_FALSE(window->TimeTimer().IsRunning());
  EXPECT_FALSE(window->WaveformTimer().IsRunning());
  EXPECT_TRUE(Button("停止_按钮")->isEnabled());

  // The device is back at once; the window finds it on its first retry.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->TimeTimer().IsRunning(); }, 5000)) << "the take goes on";
  const Clock::time_point afterContinue = Clock::now();
  EXPECT_FALSE(window->Reconnect().IsRunning());
  EXPECT_TRUE(window->Probe().IsMonitorOpen());
  const std::uint64_t silence = window->Recorder().GetSilenceBytes();
  // The retry's timer is one of Qt's coarse timers, which may fire up to 5 %
  // before its interval.
  EXPECT_GE(silence, 2u * static_cast<std::uint64_t>(BackOffRetry::kFirstWait.count() * 95 / 100) * 8 - 2);
  EXPECT_LE(
      silence,
      2u * static_cast<std::uint64_t>(
               std::chrono::duration_cast<std::chrono::milliseconds>(afterContinue - beforeLoss).count() * 8 + 8));
  AdvanceFrames(4000);
  window->TimeTimer().Tick();
  EXPECT_EQ(Status(*window), DisplayText::LostAudio(silence, 16000));

  Click("停止_按钮");
  EXPECT_EQ(Status(*window), QStringLiteral("完成录制..."));
  const QByteArray data = WavData(path, 1, 8000, 16);
  ASSERT_EQ(static_cast<std::uint64_t>(data.size()), 16000 + silence + 8000) << "one take, its timeline whole";
  const auto frame = [&data](std::uint64_t at) {
    return SimWaveInFrameNumber(reinterpret_cast<const BYTE*>(data.constData()) + at, 2);
  };
  for (std::uint32_t at = 0; at < 8000; at += 997) EXPECT_EQ(frame(2 * at), at);
  for (std::uint64_t at = 16000; at < 16000 + silence; at += 2) ASSERT_EQ(frame(at), 0u) << at;
  for (std::uint32_t at = 0; at < 4000; at += 997) EXPECT_EQ(frame(16000 + silence + 2 * at), at);

  // And records again.
  Click("录制_按钮");
  EXPECT_TRUE(window->Recorder().IsRecording());
  EXPECT_TRUE(window->TimeTimer().IsRunning());
}

TEST_F(RecorderWindowTest, APausedRecordingWhoseDeviceWentAwaySaysSo) {
  Click("录制_按钮");
  AdvanceFrames(1000);
  Click("暂停_按钮");
  EXPECT_EQ(Status(*window), QStringLiteral("已暂停"));
  wave->DisconnectAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Status(*window) == QStringLiteral("录音已中断"); }, 5000));
  Click("继续_按钮");
  window->TimeTimer().Tick();
  EXPECT_EQ(Status(*window), QStringLiteral("录音已中断"));
}

MixerTopology WithoutLine(DWORD lineId) {
  MixerTopology topology = TestMixer();
  auto& destination = topology.destinations.at(0);
  for (std::size_t i = 0; i < destination.sources.size(); ++i)
    if (destination.sources[i].lineId == lineId) {
      destination.sources.erase(destination.sources.begin() + static_cast<std::ptrdiff_t>(i));
      destination.selected.erase(destination.selected.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  return topology;
}

TEST_F(RecorderWindowTest, APickedSourceTheMixerDoesNotHaveIsReportedAndNothingIsRecorded) {
  mixer->SetTopology(WithoutLine(kMicLine));
  const int stereoMix = SelectedLine();
  Pick("设备_组合框", 0);
  EXPECT_EQ(Status(*window), QStringLiteral("所选录音源不可用"));
  EXPECT_EQ(SelectedLine(), stereoMix) << "the source the system had stays";
  Click("录制_按钮");
  EXPECT_EQ(Status(*window), QStringLiteral("所选录音源不可用"));
  EXPECT_FALSE(window->Recorder().IsRecording());
  EXPECT_EQ(wave->OpenDeviceCount(), 1u) << "the probe's only: no recording from another input";
  EXPECT_FALSE(Button("停止_按钮")->isEnabled());

  // A source that is there clears the report and records.
  Pick("设备_组合框", 3);
  EXPECT_EQ(Status(*window), QString());
  Click("录制_按钮");
  EXPECT_TRUE(window->Recorder().IsRecording());
}

TEST_F(RecorderWindowTest, ASourceThatWentAwayAfterItsPickIsReportedAtRecord) {
  Pick("设备_组合框", 0);
  EXPECT_EQ(Status(*window), QString());
  // The channel box changes what the source box shows, not the pick.
  Pick("声道_组合框", 1);
  ASSERT_EQ(Combo("设备_组合框")->currentIndex(), 3);
  mixer->SetTopology(WithoutLine(kMicLine));
  Click("录制_按钮");
  EXPECT_EQ(Status(*window), QStringLiteral("所选录音源不可用"));
  EXPECT_FALSE(window->Recorder().IsRecording());

  // Back, while another program made the stereo mix the recording source:
  // the check finds the microphone and selects nothing itself.
  MixerTopology back = TestMixer();
  auto& selected = back.destinations.at(0).selected;
  selected.assign(selected.size(), false);
  selected.at(1) = true;
  mixer->SetTopology(back);
  ASSERT_EQ(SelectedLine(), static_cast<int>(kStereoMixLine));
  Click("录制_按钮");
  EXPECT_TRUE(window->Recorder().IsRecording());
  EXPECT_EQ(SelectedLine(), static_cast<int>(kStereoMixLine));
}

MixerTopology WithVolume(DWORD lineId, DWORD volume) {
  MixerTopology topology = TestMixer();
  for (auto& source : topology.destinations.at(0).sources)
    if (source.lineId == lineId) source.volume.assign(source.volume.size(), volume);
  return topology;
}

TEST_F(RecorderWindowTest, TheSlidersFollowVolumesChangedElsewhere) {
  ASSERT_EQ(Slider("滑块条1")->value(), 155);
  mixer->SetTopology(WithVolume(kMicLine, 20000));
  mixer->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicLine);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Slider("滑块条1")->value() == 20000 / 257; }, 5000));

  MixerTopology both = WithVolume(kMicLine, 20000);
  for (auto& source : both.destinations.at(0).sources)
    if (source.lineId == kStereoMixLine) source.volume.assign(source.volume.size(), 60000);
  mixer->SetTopology(both);
  mixer->ReportChange(MM_MIXM_CONTROL_CHANGE, kStereoMixLine);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Slider("滑块条2")->value() == 60000 / 257; }, 5000));
  // Following writes nothing back.
  mixer->ClearCalls();
  mixer->ReportChange(MM_MIXM_CONTROL_CHANGE, kStereoMixLine);
  QTest::qWait(50);
  EXPECT_EQ(mixer->CountCalls(MixerFunction::SetControlDetails), 0u);

  // A slider the user holds stays under the user's hand.
  Slider("滑块条1")->setSliderDown(true);
  mixer->SetTopology(WithVolume(kMicLine, 5140));
  mixer->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicLine);
  QTest::qWait(100);
  EXPECT_EQ(Slider("滑块条1")->value(), 20000 / 257);
  Slider("滑块条1")->setSliderDown(false);
  mixer->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicLine);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Slider("滑块条1")->value() == 20; }, 5000));
}

TEST_F(RecorderWindowTest, The48000HzItemSetsTheFormatAndTheDeviceRecordsInIt) {
  Pick("声道_组合框", 1);
  Pick("采样率_组合框", 4);
  EXPECT_EQ(Combo("采样率_组合框")->currentText(), QStringLiteral("48000HZ"));
  std::int32_t rate = 0;
  window->Recorder().GetFormat(nullptr, &rate, nullptr);
  EXPECT_EQ(rate, 48000);
  Click("录制_按钮");
  ASSERT_TRUE(window->Recorder().IsRecording());
  ASSERT_EQ(wave->OpenFormats().size(), 2u);
  // Copies: the packed format's fields cannot be bound to references.
  EXPECT_EQ(DWORD{wave->OpenFormats().back().nSamplesPerSec}, 48000u);
  EXPECT_EQ(DWORD{wave->OpenFormats().back().nAvgBytesPerSec}, 4u * 48000);
  AdvanceFrames(48000);
  window->TimeTimer().Tick();
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("已经录制时间(秒):1")));
}

TEST_F(RecorderWindowTest, TheProbeCapturesOnlyWhileARecordingRuns) {
  auto probeLast = [&] {
    std::int16_t last = -1;
    window->Probe().GetSample(last, 2048);
    return last;
  };
  wave->AdvanceFrames(4096);
  QTest::qWait(50);
  EXPECT_EQ(probeLast(), 0) << "idle: nothing captured";

  dialog->answers.push_back(std::nullopt);
  Click("录制_按钮");
  wave->AdvanceFrames(2048);
  ASSERT_TRUE(QTest::qWaitFor([&] { return probeLast() == 2047; }, 5000));
  Click("暂停_按钮");
  wave->AdvanceFrames(4096);
  QTest::qWait(50);
  EXPECT_EQ(probeLast(), 2047) << "paused";
  Click("继续_按钮");
  wave->AdvanceFrames(2048);
  ASSERT_TRUE(QTest::qWaitFor([&] { return probeLast() == 4095; }, 5000));
  Click("停止_按钮");
  wave->AdvanceFrames(4096);
  QTest::qWait(50);
  EXPECT_EQ(probeLast(), 4095) << "stopped";
}

TEST(RecorderWindowLater, ADeviceAndMixerThatComeAfterTheWindowBringItToLife) {
  PrivateStateHome state;
  auto wave = std::make_shared<SimWaveInBackend>(0, SimClock::Virtual);
  ScopedWaveInBackend waveScope(wave);
  auto mixer = std::make_shared<SimMixerBackend>(TestMixer());
  mixer->SetDeviceCount(0);
  ScopedMixerBackend mixerScope(mixer);
  RecorderWindow window(std::make_unique<AnsweringDialog>());
  ASSERT_FALSE(window.Probe().IsMonitorOpen());
  ASSERT_TRUE(window.Reconnect().IsRunning());

  wave->SetDeviceCount(1);
  mixer->SetDeviceCount(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Reconnect().IsRunning(); }, 5000));
  EXPECT_TRUE(window.Probe().IsMonitorOpen());
  EXPECT_NE(window.MixerHandle(), nullptr);
  EXPECT_EQ(Find<QSlider>(window, "滑块条1")->value(), 155) << "the sliders of the mixer that came";

  Click(window, "录制_按钮");
  EXPECT_TRUE(window.Recorder().IsRecording());
  EXPECT_TRUE(window.TimeTimer().IsRunning());
  EXPECT_TRUE(window.WaveformTimer().IsRunning());
}

TEST(RecorderWindowLater, ARecordBeforeTheRetryFindsTheDeviceOpensTheProbeAtOnce) {
  PrivateStateHome state;
  auto wave = std::make_shared<SimWaveInBackend>(0, SimClock::Virtual);
  ScopedWaveInBackend waveScope(wave);
  auto mixer = std::make_shared<SimMixerBackend>(TestMixer());
  ScopedMixerBackend mixerScope(mixer);
  RecorderWindow window(std::make_unique<AnsweringDialog>());
  wave->SetDeviceCount(1);
  Click(window, "录制_按钮");
  EXPECT_TRUE(window.Probe().IsMonitorOpen());
  EXPECT_TRUE(window.Recorder().IsRecording());
  EXPECT_TRUE(window.TimeTimer().IsRunning());
  EXPECT_FALSE(window.Reconnect().IsRunning());
}

}  // namespace
