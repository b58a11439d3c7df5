// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the window's live display beyond the form: the level of PCM
// as it comes, the meter that shows it, the text of lost sound, and the
// back-off of the window's search for a sound server.
#include "recorder/BackOffRetry.h"
#include "recorder/DisplayText.h"
#include "recorder/LevelMeter.h"
#include "recorder/PcmLevel.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// Feeds hand-worked values to four small parts and compares what they report. Raw bytes go through
// a peak and clip counter, whose numbers are on the same 16-bit scale that the decibel conversion
// and the meter take. Lost bytes become a rounded text, and the retry tests run the Qt event loop
// so that timed tries can happen. This helper supplies the PCM bytes, low byte first: -300 is
// 0xFED4 and becomes D4, FE.
std::vector<unsigned char> Samples16(std::initializer_list<std::int16_t> samples) {
  std::vector<unsigned char> bytes;
  for (std::int16_t sample : samples) {
    bytes.push_back(static_cast<unsigned char>(sample & 0xFF));
    bytes.push_back(static_cast<unsigned char>((sample >> 8) & 0xFF));
  }
  return bytes;
}

struct LevelCase {
  const char* name;
  int bits;
  std::vector<unsigned char> bytes;
  // On the 16-bit scale for both sizes: an 8-bit sample counts its distance from 0x80 times 256,
  // so 0x7F gives 256 and 0x00 gives 32768. That last value does not fit a std::int16_t, hence the
  // wider type.
  std::int32_t peak;
  // Samples at either end of the range count. -32767 is one step short of the lower limit, so the
  // "both limits" case expects 2, not 3.
  std::uint64_t clipped;
};

TEST(PcmLevel, PeakAndClippedSamplesOfBothSizes) {
  const LevelCase cases[] = {
      {"16-bit quiet", 16, Samples16({0, 100, -300, 20}), 300, 0},
      {"16-bit both limits", 16, Samples16({32767, -32768, 5, -32767}), 32768, 2},
      {"16-bit silence", 16, Samples16({0, 0}), 0, 0},
      {"8-bit middle is silence", 8, {0x80, 0x80}, 0, 0},
      {"8-bit limits", 8, {0x00, 0xFF, 0x81}, 128 * 256, 2},
      {"8-bit one step", 8, {0x7F}, 256, 0},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    PcmLevel level(c.bits);
    level.Add(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(level.TakePeak(), c.peak);
    EXPECT_EQ(level.ClippedSamples(), c.clipped);
    // Taking the peak uses it up, and -1 keeps "no samples" apart from silence, which is 0. The
    // clip count outlasts the take, as the line above reads it afterwards.
    EXPECT_EQ(level.TakePeak(), -1) << "nothing came since";
  }
}

TEST(PcmLevel, ASampleSplitBetweenTwoPiecesIsMeasuredWhole) {
  const std::vector<unsigned char> bytes = Samples16({10, -32768, 7});
  PcmLevel level(16);
  level.Add(bytes.data(), 3);  // 10 and the low byte of -32768
  EXPECT_EQ(level.TakePeak(), 10);
  // The rest is 80 07 00. Without the low byte kept from the first piece, 80 07 would be read as
  // 1920 and the peak of 32768 missed.
  level.Add(bytes.data() + 3, 3);
  EXPECT_EQ(level.TakePeak(), 32768);
  EXPECT_EQ(level.ClippedSamples(), 1u);
}

TEST(PcmLevel, DbfsOfFullScaleIsZeroAndSilenceHasItsFloor) {
  EXPECT_DOUBLE_EQ(PcmLevel::Dbfs(32768), 0.0);
  // Half of full scale: 20 * log10(16384 / 32768) is about -6.02. Zero has no finite logarithm,
  // which is why silence needs a fixed floor.
  EXPECT_NEAR(PcmLevel::Dbfs(16384), -6.0206, 1e-4);
  EXPECT_DOUBLE_EQ(PcmLevel::Dbfs(0), PcmLevel::kSilenceDbfs);
  EXPECT_NEAR(PcmLevel::Dbfs(1), -90.309, 1e-3);
}

TEST(LevelMeter, ShowsThePeakInDbfsAndTheClipCount) {
  LevelMeter meter;
  // No peak shown yet gives an empty text, unlike a shown peak of 0, which reads as minus
  // infinity.
  EXPECT_EQ(meter.PeakText(), QString());
  EXPECT_EQ(meter.ClipText(), QStringLiteral("削波 0"));
  meter.ShowPeak(16384);
  EXPECT_EQ(meter.PeakText(), QStringLiteral("-6.0 dBFS"));
  meter.ShowPeak(0);
  EXPECT_EQ(meter.PeakText(), QStringLiteral("-∞ dBFS"));
  meter.ShowClippedSamples(12);
  EXPECT_EQ(meter.ClipText(), QStringLiteral("削波 12"));
  EXPECT_EQ(meter.toolTip(), QStringLiteral("峰值 -∞ dBFS，削波 12"));
  meter.Clear();
  EXPECT_EQ(meter.PeakText(), QString());
  EXPECT_EQ(meter.ClippedSamples(), 0u);
}

struct LostCase {
  std::uint64_t bytes;
  std::int64_t bytesPerSecond;
  const char* text;
};

TEST(DisplayText, LostAudioInTenthsOfASecond) {
  const LostCase cases[] = {
      {6400, 16000, "丢失 0.4 秒音频"},
      {16000, 16000, "丢失 1 秒音频"},
      {1, 176400, "丢失 0.1 秒音频"},               // any loss shows
      {8000 * 25 / 100, 16000, "丢失 0.1 秒音频"},  // 0.125: the half goes up
      {19199, 16000, "丢失 1.2 秒音频"},            // 1.1999
      {3 * 176400 + 88200, 176400, "丢失 3.5 秒音频"},
  };
  for (const LostCase& c : cases)
    EXPECT_EQ(DisplayText::LostAudio(c.bytes, c.bytesPerSecond), QString::fromUtf8(c.text));
}

TEST(BackOffRetry, ATryThatSucceedsEndsTheTries) {
  using std::chrono::milliseconds;
  // Both variables are captured by reference and declared before the retry, so they outlive it;
  // the last start below is still running when the test ends.
  int tries = 0;
  bool succeed = false;
  BackOffRetry retry(
      [&] {
        ++tries;
        return succeed;
      },
      milliseconds(5), milliseconds(20));
  EXPECT_FALSE(retry.IsRunning());
  retry.Start();
  EXPECT_TRUE(retry.IsRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tries == 2; }, 5000));
  // The wait doubles after each failed try: 5 ms, 10 after the first, 20 after the second.
  EXPECT_EQ(retry.NextWait(), milliseconds(20));
  // Starting again while it runs changes nothing.
  retry.Start();
  EXPECT_EQ(retry.NextWait(), milliseconds(20));

  succeed = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return tries == 3; }, 5000));
  EXPECT_FALSE(retry.IsRunning());
  // Three times the longest wait, so a try still pending after the success would show in the
  // count.
  QTest::qWait(60);
  EXPECT_EQ(tries, 3);
  // A new start begins at the first wait again.
  succeed = false;
  retry.Start();
  // Also shows that Start does not try at once: a failed try inside it would already have doubled
  // the wait to 10.
  EXPECT_EQ(retry.NextWait(), milliseconds(5));
}

TEST(BackOffRetry, TheWaitStopsDoublingAtItsLongest) {
  using std::chrono::milliseconds;
  std::vector<milliseconds> waits;
  BackOffRetry* self = nullptr;
  BackOffRetry retry(
      [&] {
        waits.push_back(self->NextWait());
        return false;
      },
      milliseconds(5), milliseconds(20));
  // Must be set before Start, since each try reads the wait through this pointer.
  self = &retry;
  retry.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return waits.size() == 5; }, 5000));
  retry.Stop();
  // Each entry is the wait as seen inside a try, before that try's failure doubles it. After 20
  // the next would be 40, which the limit holds at 20.
  EXPECT_EQ(waits, (std::vector<milliseconds>{milliseconds(5), milliseconds(10), milliseconds(20), milliseconds(20),
                                              milliseconds(20)}));
  EXPECT_FALSE(retry.IsRunning());
}

}  // namespace
