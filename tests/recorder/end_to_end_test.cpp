// The recorder's window over the real sound server and the real mixer: pick
// "StereoMix", play a tone into the null sink, Record, Stop, save; and the
// window without any server.
#include "recorder/RecorderWindow.h"

#include "recorder/LineChart.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

namespace {

class OneAnswerDialog : public SaveFileDialog {
 public:
  explicit OneAnswerDialog(QString answer) : answer_(std::move(answer)) {}
  std::optional<QString> Ask(QWidget*, const QString&, const QString&) override { return answer_; }

 private:
  QString answer_;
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

// s16le stereo at 44100 Hz: `seconds` of a sine of `frequency` Hz.
QByteArray Tone(double frequency, double seconds) {
  const int frames = static_cast<int>(seconds * 44100);
  QByteArray bytes(frames * 4, Qt::Uninitialized);
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * frequency * i / 44100));
    std::memcpy(bytes.data() + 4 * i, &v, 2);
    std::memcpy(bytes.data() + 4 * i + 2, &v, 2);
  }
  return bytes;
}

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
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("tone.wav"));
  RecorderWindow window(std::make_unique<OneAnswerDialog>(path));
  window.show();
  ASSERT_NE(window.MixerHandle(), nullptr);

  Pick(window, "设备_组合框", 3);  // StereoMix: the null sink's monitor records
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-default-source")});
  ASSERT_TRUE(pactl.waitForFinished(5000));
  EXPECT_EQ(pactl.readAllStandardOutput().trimmed(), QByteArray("virt.monitor"));

  Pick(window, "声道_组合框", 1);
  Pick(window, "采样率_组合框", 3);
  Pick(window, "采样大小_组合框", 1);

  QProcess player;
  player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                         QStringLiteral("--device=virt"), QStringLiteral("--latency-msec=20"),
                                         QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                                         QStringLiteral("--channels=2")});
  ASSERT_TRUE(player.waitForStarted(5000));
  player.write(Tone(440.0, 20.0));
  player.closeWriteChannel();
  QTest::qWait(500);

  Click(window, "录制_按钮");
  // A second and a half of sound; the window's own timers run the live
  // display meanwhile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Recorder().GetRecordedBytes() >= 44100 * 4 * 3 / 2; }, 15000));
  QTest::qWait(200);
  EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("已经录制时间(秒):")));
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("提示标签"))->text(), QStringLiteral("正在录制..."));
  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("位置_标签"))->text().endsWith(QStringLiteral("/字节")));
  Click(window, "停止_按钮");
  player.kill();
  player.waitForFinished(5000);
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("提示标签"))->text(), QStringLiteral("完成录制..."));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GT(bytes.size(), 44 + 44100 * 4);  // more than a second of sound
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::memcpy(&channels, bytes.constData() + 22, 2);
  std::memcpy(&rate, bytes.constData() + 24, 4);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 44100u);

  // Half a second from the middle of the recording, left channel.
  const int frames = (bytes.size() - 44) / 4;
  std::vector<double> left;
  double peak = 0;
  for (int i = frames / 2 - 11025; i < frames / 2 + 11025; ++i) {
    std::int16_t v;
    std::memcpy(&v, bytes.constData() + 44 + 4 * i, 2);
    left.push_back(v);
    peak = std::max(peak, std::abs(double(v)));
  }
  EXPECT_GT(peak, 3000.0) << "the recording is silent";
  EXPECT_NEAR(DominantFrequency(left, 44100, 100, 2000), 440.0, 2.0);
}

TEST(RecorderEndToEnd, WithoutAServerTheWindowStaysUpAndSaysSo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Nothing answers here, and the client must not start a server of its own.
  qputenv("PULSE_SERVER", QFile::encodeName(dir.filePath(QStringLiteral("no-server"))).prepend("unix:"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
  RecorderWindow window(std::make_unique<OneAnswerDialog>(dir.filePath(QStringLiteral("x.wav"))));
  window.show();
  EXPECT_EQ(window.MixerHandle(), nullptr);
  EXPECT_FALSE(window.Probe().IsMonitorOpen());
  Click(window, "录制_按钮");
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("提示标签"))->text(), QStringLiteral("无法开始录音"));
  EXPECT_FALSE(window.TimeTimer().IsRunning());
  Click(window, "停止_按钮");
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
