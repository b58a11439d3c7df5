// SPDX-License-Identifier: GPL-3.0-or-later
// WaveRecord and WaveInForm against the private sound server, recording
// from its pipe source fed with a known signal.
#include "CaptureTestSupport.h"
#include "PipeFeeder.h"

#include "capture/WaveInForm.h"
#include "capture/WaveRecord.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

constexpr double kToneHz = 1000.0;
constexpr double kToneAmplitude = 0.5;  // of full scale
constexpr std::int16_t kMarker = 0x2A5A;

// The probe's own format (11025 Hz): a block of 2048 frames is 186 ms of the
// server's time, whatever the load on this machine.
constexpr double kProbeBlockSeconds = 2048.0 / 11025;

// Counts the blocks a probe told of, so that a test can wait for the server
// to have delivered some time's worth of audio.
class ProbeBlocks {
 public:
  explicit ProbeBlocks(WaveInForm& probe) : m_probe(probe) {
    probe.SetNewBlockNotice([this] { ++m_count; });
  }
  // A test that ends early leaves no notice to a count that is gone; whether
  // the probe closed, a destructor has no one to tell.
  ~ProbeBlocks() { static_cast<void>(m_probe.CloseMonitor()); }
  ProbeBlocks(const ProbeBlocks&) = delete;
  ProbeBlocks& operator=(const ProbeBlocks&) = delete;

  int Count() const { return m_count.load(); }
  // Waits for at least `seconds` of blocks more than there are now.
  bool WaitForSeconds(double seconds) const {
    const int until = Count() + static_cast<int>(std::ceil(seconds / kProbeBlockSeconds));
    return WaitUntil([&] { return Count() >= until; });
  }

 private:
  WaveInForm& m_probe;
  std::atomic<int> m_count{0};
};

// Waits until `record` holds `bytes` more than `from`.
bool WaitForRecorded(const WaveRecord& record, std::int64_t from, std::int64_t bytes) {
  return WaitUntil([&] { return record.GetRecordedBytes() >= from + bytes; }, std::chrono::seconds(20));
}

class ServerCapture : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping comes before any other setup, so the tests are reported as skipped where no server
    // runs. The default source is then chosen before the backend is made, because the probe and
    // the recorder name no source themselves.
    const char* server = std::getenv("TEST_SOUND_SERVER");
    if (server == nullptr) GTEST_SKIP() << "needs the private sound server (./test starts it)";
    fifo = std::string(server) + "/pipe";
    const std::string setDefault = std::string(TEST_SOURCE_DIR) + "/scripts/sound-server default-source " + server;
    ASSERT_EQ(std::system((setDefault + " pipe >/dev/null 2>&1").c_str()), 0);
    installed.emplace(CreateWaveInBackend(WaveInBackendKind::Pulse));
  }

  PrivateStateHome state;
  std::string fifo;
  // Optional so that the backend is installed only once SetUp has got past the skip and the server
  // command.
  std::optional<ScopedWaveInBackend> installed;
  TemporaryFolder folder;
};

void Tone(std::uint64_t n, std::int16_t& left, std::int16_t& right) {
  // The phase comes from the frame number alone, so the tone has no jumps between calls. A quarter
  // period in, at n = kRate / 4000, the sine is 1 and the sample is about 16384.
  double phase = 2 * std::numbers::pi * kToneHz * static_cast<double>(n) / PipeFeeder::kRate;
  left = right = static_cast<std::int16_t>(std::lround(kToneAmplitude * 32767 * std::sin(phase)));
}

// Frame counter in the left channel, a marker in the right: recorded in
// the source's own format, the data says which frames arrived.
void Counter(std::uint64_t n, std::int16_t& left, std::int16_t& right) {
  // The count wraps after 65536 frames, about 1.5 seconds at 44100 Hz, so readers must compare
  // neighbours modulo 65536.
  left = static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xffff));
  right = kMarker;
}

// Sample i of channel c, scaled to -1..1.
double SampleAt(const CWave& wave, std::size_t frame, int channel) {
  WAVEFORMATEX format = wave.GetWaveFormat();
  const BYTE* at = wave.GetData() + frame * format.nBlockAlign;
  // 8-bit WAV samples are unsigned around 128, so 192 gives 0.5. 16-bit ones are signed, so 16384
  // gives 0.5 as well, and one set of limits serves both widths.
  if (format.wBitsPerSample == 8) return (at[channel] - 128) / 128.0;
  std::int16_t value;
  std::memcpy(&value, at + 2 * channel, 2);
  return value / 32768.0;
}

// Amplitude of the component at `hz` (Goertzel) and the signal's RMS.
void Measure(const CWave& wave, int channel, std::size_t from, std::size_t count, double hz, double& amplitude,
             double& rms) {
  // The caller must keep from + count within the wave and count above zero, as nothing here checks
  // either.
  double rate = wave.GetWaveFormat().nSamplesPerSec;
  double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0, energy = 0;
  for (std::size_t i = 0; i < count; ++i) {
    double x = SampleAt(wave, from + i, channel);
    energy += x * x;
    double s = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // This is the squared size of the component at hz. A sine of amplitude A over N samples gives (A
  // * N / 2) squared, so the next line recovers A: with A = 0.5 and N = 8000 the root is 2000, and
  // 2 * 2000 / 8000 = 0.5. Rounding can push a power near zero below it, hence the max before the
  // root.
  double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  amplitude = 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
  rms = std::sqrt(energy / static_cast<double>(count));
}

struct Triple {
  int channels, rate, bits;
};

class ServerTriple : public ServerCapture, public testing::WithParamInterface<Triple> {};

}  // namespace

TEST_P(ServerTriple, RecordsThreeSecondsOfTheSignalInTheChosenFormat) {
  const Triple t = GetParam();
  PipeFeeder feeder(fifo, Tone);
  ASSERT_TRUE(feeder.IsFeeding());
  WaveRecord record;
  ASSERT_TRUE(record.SetFormat(t.channels, t.rate, t.bits));
  ASSERT_TRUE(record.StartRecording());
  const std::int64_t bytesPerSecond = std::int64_t{t.channels} * t.rate * t.bits / 8;
  ASSERT_TRUE(WaitForRecorded(record, 0, 3 * bytesPerSecond));
  EXPECT_TRUE(record.IsRecording());
  std::string name = folder.Path("take.wav");
  ASSERT_TRUE(record.SaveToFile(name, WaveRecord::kKeepExisting));

  CWave saved = LoadWave(name);
  WAVEFORMATEX format = saved.GetWaveFormat();
  EXPECT_EQ(format.nChannels, t.channels);
  EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(t.rate));
  EXPECT_EQ(format.wBitsPerSample, t.bits);
  // The save follows the three seconds at once; what came meanwhile is the
  // server's last delivery and the save's own catching up.
  double seconds = static_cast<double>(saved.GetFrameCount()) / t.rate;
  EXPECT_GE(seconds, 3.0);
  EXPECT_LT(seconds, 3.6);
  // Past the first half second, every channel carries the tone and little
  // else.
  std::size_t from = static_cast<std::size_t>(t.rate / 2);
  ASSERT_GT(saved.GetFrameCount(), from + static_cast<std::size_t>(t.rate));
  for (int channel = 0; channel < t.channels; ++channel) {
    SCOPED_TRACE(channel);
    double amplitude, rms;
    Measure(saved, channel, from, static_cast<std::size_t>(t.rate), kToneHz, amplitude, rms);
    EXPECT_NEAR(amplitude, kToneAmplitude, 0.08);
    EXPECT_NEAR(rms, amplitude / std::sqrt(2.0), 0.03);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTriple, ServerTriple, testing::ValuesIn([] {
                           std::vector<Triple> triples;
                           for (int channels : {1, 2})
                             for (int rate : {8000, 11025, 22050, 44100})
                               for (int bits : {8, 16}) triples.push_back({channels, rate, bits});
                           return triples;
                         }()),
                         [](const testing::TestParamInfo<Triple>& test) {
                           return std::to_string(test.param.channels) + "ch" + std::to_string(test.param.rate) + "Hz" +
                                  std::to_string(test.param.bits) + "bit";
                         });

TEST_F(ServerCapture, APauseKeepsTheSoundBeforeAndAfterAndNotDuringIt) {
  PipeFeeder feeder(fifo, Counter);
  ASSERT_TRUE(feeder.IsFeeding());
  // The probe keeps the source running, as in the recorder's window while
  // it records, and drains what waited in the pipe.
  WaveInForm probe;
  ProbeBlocks blocks(probe);
  ASSERT_TRUE(probe.OpenMonitor());
  ASSERT_TRUE(probe.ResumeMonitor());
  ASSERT_TRUE(blocks.WaitForSeconds(0.7));
  WaveRecord record;
  ASSERT_TRUE(record.SetFormat(2, 44100, 16));
  ASSERT_TRUE(record.StartRecording());
  constexpr std::int64_t kSecond = 44100 * 4;
  ASSERT_TRUE(WaitForRecorded(record, 0, kSecond));
  ASSERT_TRUE(record.PauseRecording());
  // The probe goes on through the pause and measures it in the server's time.
  ASSERT_TRUE(blocks.WaitForSeconds(1.0));
  ASSERT_TRUE(record.ResumeRecording());
  ASSERT_TRUE(WaitForRecorded(record, record.GetRecordedBytes(), kSecond));
  ASSERT_TRUE(record.SaveToFile(folder.Path("paused.wav"), WaveRecord::kKeepExisting));
  EXPECT_TRUE(probe.CloseMonitor());

  CWave saved = LoadWave(folder.Path("paused.wav"));
  ASSERT_GT(saved.GetFrameCount(), 44100u);
  std::vector<std::size_t> jumps;
  std::vector<int> jumpSizes;
  const BYTE* data = saved.GetData();
  std::int16_t previous = 0;
  for (std::size_t i = 0; i < saved.GetFrameCount(); ++i) {
    std::int16_t left, right;
    std::memcpy(&left, data + 4 * i, 2);
    std::memcpy(&right, data + 4 * i + 2, 2);
    ASSERT_EQ(right, kMarker) << "frame " << i;
    if (i > 0 && static_cast<std::uint16_t>(left - previous) != 1) {
      jumps.push_back(i);
      jumpSizes.push_back(static_cast<std::uint16_t>(left - previous));
    }
    previous = left;
  }
  // One break in the count, where about a second of frames went by unrecorded.
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_GT(jumpSizes[0], 44100 * 7 / 10);
  EXPECT_LT(jumpSizes[0], 44100 * 13 / 10);
  EXPECT_GT(jumps[0], 44100u * 7 / 10);
  EXPECT_GT(saved.GetFrameCount() - jumps[0], 44100u * 7 / 10);
}

TEST_F(ServerCapture, TheProbeSeesTheSoundOfTheDefaultSource) {
  PipeFeeder feeder(fifo, Tone);
  ASSERT_TRUE(feeder.IsFeeding());
  WaveInForm probe;
  ProbeBlocks blocks(probe);
  ASSERT_TRUE(probe.OpenMonitor());
  ASSERT_TRUE(probe.ResumeMonitor());
  ASSERT_TRUE(blocks.WaitForSeconds(1.0));
  int nonZero = 0;
  std::int16_t largest = 0;
  for (std::int32_t index = 1; index <= probe.GetSampleCount(); ++index) {
    std::int16_t sample = 0;
    ASSERT_TRUE(probe.GetSample(sample, index));
    if (sample != 0) ++nonZero;
    largest = std::max<std::int16_t>(largest, static_cast<std::int16_t>(std::abs(sample)));
  }
  EXPECT_GT(nonZero, 1000);
  EXPECT_NEAR(largest, kToneAmplitude * 32767, 3000);
  EXPECT_TRUE(probe.CloseMonitor());
  EXPECT_FALSE(probe.IsMonitorOpen());
}
