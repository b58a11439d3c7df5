// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's window over the real sound server and the real mixer: pick
// "StereoMix", play a tone into the null sink, Record, Stop, save; and the
// window without any server.
#include "recorder/RecorderWindow.h"

#include "platform/winmm/SoundServerApplication.h"
#include "recorder/LineChart.h"
#include "recorder/SoundServerNames.h"
#include "tests/support/PrivateStateHome.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TonePitch.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

class OneAnswerDialog : public SaveFileDialog {
 public:
  explicit OneAnswerDialog(QString answer) : m_answer(std::move(answer)) {}
  std::optional<SaveAnswer> Ask(QWidget*, const SaveRequest& request) override {
    return SaveAnswer{m_answer, request.filterIndex};
  }

 private:
  QString m_answer;
};

void Pick(RecorderWindow& window, const char* name, int index) {
  auto* box = window.findChild<QComboBox*>(QString::fromUtf8(name));
  ASSERT_NE(box, nullptr) << name;
  box->setCurrentIndex(index);
  emit box->activated(index);
}

void Click(RecorderWindow& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(QString::fromUtf8(name));
  ASSERT_NE(button, nullptr) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

// Plays a 440 Hz sine, s16le stereo at 44100 Hz, into the null sink "virt"
// at 20 ms latency (a null sink renders in bursts as long as its player's
// latency), until destroyed. In-process, so the test forks nothing.
class TonePlayer {
 public:
  explicit TonePlayer(double frequency) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    const std::uint32_t bytes20ms = 44100 / 50 * 4;
    const pa_buffer_attr attr{static_cast<std::uint32_t>(-1), bytes20ms, static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1)};
    int error = 0;
    m_stream.reset(
        pa_simple_new(nullptr, "recorder-test", PA_STREAM_PLAYBACK, "virt", "tone", &spec, nullptr, &attr, &error));
    if (!m_stream) return;
    m_thread = std::thread([this, frequency] {
      std::vector<std::int16_t> block(2 * 441);  // 10 ms
      for (long frame = 0; !m_stop;) {
        for (std::size_t i = 0; i < block.size(); i += 2, ++frame)
          block[i] = block[i + 1] = static_cast<std::int16_t>(
              12000 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(frame) / 44100));
        if (pa_simple_write(m_stream.get(), block.data(), block.size() * 2, nullptr) < 0) return;
      }
    });
  }
  ~TonePlayer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  bool Playing() const { return m_stream != nullptr; }

 private:
  struct Free {
    void operator()(pa_simple* s) const { pa_simple_free(s); }
  };
  std::unique_ptr<pa_simple, Free> m_stream;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The frequency in [low, high] (steps of 0.25 Hz) where the power of
// `samples` peaks, by Goertzel's recurrence at each step.
double DominantFrequency(const std::vector<double>& samples, double rate, double low, double high) {
  double best = low, bestPower = -1;
  for (double f = low; f <= high; f += 0.25) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * f / rate);
    double s1 = 0, s2 = 0;
    for (double x : samples) {
      const double s0 = x + coefficient * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

TEST(RecorderEndToEnd, RecordsTheStereoMixIntoTheChosenFile) {
  if (!std::getenv("TEST_SOUND_SERVER")) GTEST_SKIP() << "needs the private sound server (./test)";
  PrivateStateHome state;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("tone.wav"));
  RecorderWindow window(std::make_unique<OneAnswerDialog>(path));
  ASSERT_NE(window.MixerHandle(), nullptr);

  // The microphone (the pipe source, fed by nothing) first, so that only a
  // working pick of "StereoMix" records the tone.
  Pick(window, "设备_组合框", 0);
  Pick(window, "设备_组合框", 3);
  Pick(window, "声道_组合框", 1);
  Pick(window, "采样率_组合框", 3);
  Pick(window, "采样大小_组合框", 1);

  TonePlayer player(440.0);
  ASSERT_TRUE(player.Playing());
  QTest::qWait(500);

  Click(window, "录制_按钮");
  // A second and a half of sound; the window's own timers run the live
  // display meanwhile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() >= 44100 * 4 * 3 / 2; }, 15000));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window.windowTitle().contains(QStringLiteral("已经录制时间(秒):")); }, 5000));
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("提示标签"))->text(), QStringLiteral("正在录制..."));
  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("位置_标签"))->text().endsWith(QStringLiteral("/字节")));
  Click(window, "停止_按钮");
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("提示标签"))->text(), QStringLiteral("完成录制..."));
  // The server's own default again (the pipe source) for the tests after.
  Pick(window, "设备_组合框", 0);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray content = file.readAll();
  const std::vector<char> bytes(content.begin(), content.end());
  ASSERT_GT(bytes.size(), 44u + 44100 * 4);  // more than a second of sound
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::memcpy(&channels, bytes.data() + 22, 2);
  std::memcpy(&rate, bytes.data() + 24, 4);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100u);

  // Half a second from the middle of the recording, left channel.
  const int frames = static_cast<int>(bytes.size() - 44) / 4;
  std::vector<double> left;
  double peak = 0;
  for (int i = frames / 2 - 11025; i < frames / 2 + 11025; ++i) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + 44 + 4 * i, 2);
    left.push_back(v);
    peak = std::max(peak, std::abs(double(v)));
  }
  EXPECT_GT(peak, 3000.0) << "the recording is silent";
  EXPECT_NEAR(DominantFrequency(left, 44100, 100, 2000), 440.0, kTonePitchTolerance(440.0));
}

// The properties of each record stream on the server, as `pactl list
// source-outputs` shows them: key = "value" lines under "Properties:".
std::vector<std::map<std::string, std::string>> SourceOutputProperties() {
  std::vector<std::map<std::string, std::string>> outputs;
  std::unique_ptr<FILE, int (*)(FILE*)> pactl(popen("pactl list source-outputs", "r"), &pclose);
  if (!pactl) return outputs;
  char line[4096];
  while (std::fgets(line, sizeof line, pactl.get()) != nullptr) {
    const std::string text(line);
    if (text.rfind("Source Output #", 0) == 0) outputs.emplace_back();
    const std::size_t equals = text.find(" = \"");
    if (outputs.empty() || text.rfind("\t\t", 0) != 0 || equals == std::string::npos) continue;
    const std::size_t end = text.rfind('"');
    outputs.back()[text.substr(2, equals - 2)] = text.substr(equals + 4, end - equals - 4);
  }
  return outputs;
}

// What the desktop's volume controls list while the recorder records: its
// two streams under its own name and icon, each by what it is.
TEST(RecorderEndToEnd, ItsStreamsAppearByNameWhileItRecords) {
  if (!std::getenv("TEST_SOUND_SERVER")) GTEST_SKIP() << "needs the private sound server (./test)";
  PrivateStateHome state;
  SoundServerNames::Install();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    RecorderWindow window(std::make_unique<OneAnswerDialog>(dir.filePath(QStringLiteral("named.wav"))));
    Click(window, "录制_按钮");
    ASSERT_TRUE(window.Recorder().IsRecording());
    std::map<std::string, int> streams;
    for (const auto& properties : SourceOutputProperties()) {
      const auto property = [&properties](const char* key) {
        const auto found = properties.find(key);
        return found != properties.end() ? found->second : std::string("(none)");
      };
      EXPECT_EQ(property("application.name"), SoundServerNames::Application().toStdString());
      EXPECT_EQ(property("application.icon_name"), "audiotools-recorder");
      EXPECT_EQ(property("media.role"), "production");
      ++streams[property("media.name")];
    }
    EXPECT_EQ(streams, (std::map<std::string, int>{{SoundServerNames::Recording().toStdString(), 1},
                                                   {SoundServerNames::Waveform().toStdString(), 1}}));
    Click(window, "停止_按钮");
  }
  SetSoundServerApplication({});
}

TEST(RecorderEndToEnd, WithoutAServerTheWindowStaysUpAndSaysSo) {
  PrivateStateHome state;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Nothing answers here, and the client must not start a server of its own.
  ScopedEnvironment environment;
  environment.Set("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath(QStringLiteral("no-server"))).toStdString());
  environment.Set("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()).toStdString());
  RecorderWindow window(std::make_unique<OneAnswerDialog>(dir.filePath(QStringLiteral("x.wav"))));
  EXPECT_EQ(window.MixerHandle(), nullptr);
  EXPECT_FALSE(window.Probe().IsMonitorOpen());
  Click(window, "录制_按钮");
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("提示标签"))->text(),
            QStringLiteral("无法开始录音: 没有声音服务器"));
  EXPECT_FALSE(window.TimeTimer().IsRunning());
  // The buttons stayed as they were: there is nothing to stop or save.
  for (const char* name : {"暂停_按钮", "继续_按钮", "停止_按钮"})
    EXPECT_FALSE(window.findChild<QPushButton*>(QString::fromUtf8(name))->isEnabled()) << name;
  EXPECT_TRUE(window.findChild<QComboBox*>(QStringLiteral("采样率_组合框"))->isEnabled());
  EXPECT_TRUE(window.Reconnect().IsRunning());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.wav"))));
  EXPECT_TRUE(state.Recordings().empty()) << "no recording was made, so none is left";
}

}  // namespace
