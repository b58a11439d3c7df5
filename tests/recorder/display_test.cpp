// SPDX-License-Identifier: GPL-3.0-or-later
// The live display's texts, the chart, the window timers and the save dialog.
#include <QApplication>
#include "recorder/DisplayText.h"
#include "recorder/LineChart.h"
#include "recorder/SaveFileDialog.h"
#include "recorder/WindowTimer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

struct ElapsedCase {
  std::int64_t bytes;
  std::int64_t bytesPerSecond;
  const char* text;
};

TEST(DisplayText, ElapsedSecondsRoundsToTwoDecimalsHalvesAwayFromZero) {
  const ElapsedCase cases[] = {
      {24000, 16000, "1.5"},      // 1 ch, 8000 Hz, 16 bits
      {2 * 176400, 176400, "2"},  // 2 s of 44100 Hz stereo 16 bits
      {12345, 8000, "1.54"},      // 1.543125
      {0, 16000, "0"},
      {-1, 16000, "0"},                  // no device: -1 bytes rounds to 0, never "-0"
      {1000, 8000, "0.13"},              // 0.125: the half goes up
      {80, 16000, "0.01"},               // 0.005 exactly
      {79, 16000, "0"},                  // 0.0049375
      {2010, 8000, "0.25"},              // 0.25125
      {8800, 8000, "1.1"},               // a trailing zero is dropped
      {-1000, 8000, "-0.13"},            // halves away from zero below it too
      {2147483647, 8000, "268435.46"},   // the largest 32-bit count at the lowest rate
      {2147483648, 176400, "12173.94"},  // past 2 GiB, where a 32-bit count turns negative
      {3221225472, 176400, "18260.92"},  // 3 GiB of 44100 Hz stereo 16 bits
      {5000000000, 176400, "28344.67"},  // past 4 GiB, where a 32-bit count wraps
  };
  for (const auto& c : cases)
    EXPECT_EQ(DisplayText::ElapsedSeconds(c.bytes, c.bytesPerSecond), QString::fromUtf8(c.text))
        << c.bytes << " bytes at " << c.bytesPerSecond << " B/s";
}

TEST(DisplayText, CaptionAndPosition) {
  EXPECT_EQ(DisplayText::StartCaption(),
            QStringLiteral("Quillmoor录音机V1.0.0 【") + DisplayText::kWebAddress + QStringLiteral("】"));
  EXPECT_EQ(DisplayText::RecordingCaption(24000, 16000),
            DisplayText::StartCaption() + QStringLiteral(" 已经录制时间(秒):1.5"));
  EXPECT_EQ(DisplayText::Position(24000), QStringLiteral("位置:\r\n24000/字节"));
  EXPECT_EQ(DisplayText::Position(-1), QStringLiteral("位置:\r\n-1/字节"));
  EXPECT_EQ(DisplayText::Position(3221225472), QStringLiteral("位置:\r\n3221225472/字节"));
  EXPECT_EQ(DisplayText::Position(5000000000), QStringLiteral("位置:\r\n5000000000/字节"));
  EXPECT_EQ(DisplayText::RecordingCaption(5000000000, 176400),
            DisplayText::StartCaption() + QStringLiteral(" 已经录制时间(秒):28344.67"));
}

struct LeadingIntegerCase {
  const char* text;
  int value;
};

TEST(DisplayText, LeadingIntegerReadsAsAtoiWithinInt) {
  const LeadingIntegerCase cases[] = {
      {"3", 3},
      {" \t 2s", 2},
      {"+7", 7},
      {"-3", -3},
      {"abc", 0},
      {"", 0},
      {"- 4", 0},
      {"12 34", 12},
      {"0", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText::LeadingInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

struct RecordingStatusCase {
  bool interrupted;
  const char* diskWarning;
  std::uint64_t lostBytes;
  const char* status;
};

TEST(DisplayText, ARecordingShowsItsMostPressingStatus) {
  const RecordingStatusCase cases[] = {
      {false, "", 0, "正在录制..."},
      {false, "", 3200, "丢失 0.2 秒音频"},
      {false, "磁盘空间仅够录制 9 秒", 3200, "磁盘空间仅够录制 9 秒"},
      {true, "磁盘空间仅够录制 9 秒", 3200, "录音已中断"},
      {true, "", 0, "录音已中断"},
  };
  for (const auto& c : cases) {
    DisplayText::RecordingFacts facts;
    facts.interrupted = c.interrupted;
    facts.diskWarning = QString::fromUtf8(c.diskWarning);
    facts.lostBytes = c.lostBytes;
    facts.bytesPerSecond = 16000;
    EXPECT_EQ(DisplayText::RecordingStatus(facts), QString::fromUtf8(c.status)) << c.status;
  }
}

TEST(LineChart, KeepsOneToHundredPoints) {
  const std::pair<int, int> cases[] = {{2048, 100}, {101, 100}, {100, 100}, {50, 50}, {1, 1}, {0, 1}, {-7, 1}};
  for (const auto& [asked, kept] : cases) {
    LineChart chart;
    chart.SetPointCount(asked);
    EXPECT_EQ(chart.PointCount(), kept) << asked;
  }
}

TEST(LineChart, CurrentPointTakesTheValue) {
  LineChart chart;
  chart.SetPointCount(2048);
  chart.SetCurrentPoint(99);
  chart.SetValue(-123.0);
  chart.SetCurrentPoint(0);
  chart.SetValue(456.0);
  EXPECT_EQ(chart.ValueAt(0), 456.0);
  EXPECT_EQ(chart.ValueAt(99), -123.0);
  EXPECT_EQ(chart.Value(), 456.0);
  // Fewer points: the current point follows into the range.
  chart.SetCurrentPoint(99);
  chart.SetPointCount(10);
  EXPECT_EQ(chart.CurrentPoint(), 9);
}

TEST(LineChart, NegativeValuesAreDrawnOnTheZeroLine) {
  LineChart chart;
  chart.resize(503, 104);
  EXPECT_EQ(chart.YForValue(-1.0), chart.YForValue(0.0));
  EXPECT_EQ(chart.YForValue(-32768.0), chart.YForValue(0.0));
  EXPECT_LT(chart.YForValue(16000.0), chart.YForValue(0.0));
  EXPECT_LT(chart.YForValue(32767.0), chart.YForValue(16000.0));
  EXPECT_GE(chart.YForValue(32767.0), 0);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A chart on screen, its first paint done, its paints counted from then on.
class ShownLineChart : public testing::Test {
 protected:
  void SetUp() override {
    chart.resize(503, 104);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.installEventFilter(&counter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart.RepaintPending(); }, 2000));
    QCoreApplication::processEvents();
    counter.paints = 0;
  }

  LineChart chart;
  PaintCounter counter;
};

TEST_F(ShownLineChart, ABurstOfChangesCostsOneRepaint) {
  for (int round = 0; round < 10; ++round)
    for (int j = 0; j < 100; ++j) {
      chart.SetCurrentPoint(j);
      chart.SetValue(j * 100.0);
    }
  EXPECT_EQ(counter.paints, 0) << "a setter painted at once";
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);

  // The same values again are no change.
  for (int j = 0; j < 100; ++j) {
    chart.SetCurrentPoint(j);
    chart.SetValue(j * 100.0);
  }
  EXPECT_FALSE(chart.RepaintPending());
  chart.SetCurrentPoint(42);
  chart.SetValue(-1.0);
  EXPECT_TRUE(chart.RepaintPending());
}

TEST_F(ShownLineChart, AChangeAfterAQuietFrameIsShownAtOnceAndOneSoonerWaitsForTheFrame) {
  QTest::qWait(40);
  ASSERT_EQ(counter.paints, 0);

  // A frame after the last repaint: the next turn of the loop paints, with
  // no timer to wait for.
  chart.SetValue(1000.0);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  EXPECT_FALSE(chart.RepaintPending());

  // Right after that repaint: the change waits for the end of the frame
  // (unless the machine stalled for a frame in between).
  QElapsedTimer sincePaint;
  sincePaint.start();
  chart.SetValue(2000.0);
  QCoreApplication::processEvents();
  if (sincePaint.elapsed() < 10) {
    EXPECT_EQ(counter.paints, 1);
    EXPECT_TRUE(chart.RepaintPending());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints == 2; }, 2000));
  EXPECT_FALSE(chart.RepaintPending());
}

TEST(WindowTimer, PeriodZeroStopsIt) {
  int ticks = 0;
  WindowTimer timer([&] { ++ticks; });
  EXPECT_FALSE(timer.IsRunning());
  timer.SetPeriod(5);
  EXPECT_TRUE(timer.IsRunning());
  EXPECT_EQ(timer.Period(), 5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
  timer.SetPeriod(0);
  EXPECT_FALSE(timer.IsRunning());
  const int stoppedAt = ticks;
  QTest::qWait(50);
  EXPECT_EQ(ticks, stoppedAt);
  timer.Tick();
  EXPECT_EQ(ticks, stoppedAt + 1);
}

TEST(WindowTimer, PacedOnWakeTicksOnceAfterItsPeriodThenOncePerWake) {
  int ticks = 0;
  WindowTimer timer([&] { ++ticks; }, WindowTimer::Pacing::OnWake);
  timer.Wake();
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks, 0) << "a stopped timer ticked";

  timer.SetPeriod(1);
  EXPECT_EQ(timer.Period(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(ticks, 1) << "it went on ticking without a wake-up";

  // Wake-ups from other threads before the tick share it.
  std::thread waker([&] {
    for (int i = 0; i < 5; ++i) timer.Wake();
  });
  waker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 2; }, 5000));
  QTest::qWait(20);
  EXPECT_EQ(ticks, 2);
  timer.Wake();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 3; }, 5000));

  // A wake-up that comes in before the stop finds it stopped.
  timer.Wake();
  timer.SetPeriod(0);
  QTest::qWait(20);
  EXPECT_EQ(ticks, 3);
}

TEST(SaveFileDialog, CommonDialogFiltersBecomeQtNameFilters) {
  EXPECT_EQ(QtSaveFileDialog::QtNameFilters(QStringLiteral("声音文件（*.wav)|*.wav")),
            QStringList{QStringLiteral("声音文件（*.wav) (*.wav)")});
  EXPECT_EQ(QtSaveFileDialog::QtNameFilters(QStringLiteral("A|*.a;*.b|B|*.c")),
            (QStringList{QStringLiteral("A (*.a *.b)"), QStringLiteral("B (*.c)")}));
}

// Runs `answer` on the next modal QFileDialog, once it is up.
void AnswerFileDialog(const std::function<void(QFileDialog*)>& answer) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return AnswerFileDialog(answer);
    answer(dialog);
  });
}

void CancelFileDialog() {
  AnswerFileDialog([](QFileDialog* dialog) { dialog->reject(); });
}

// Answers the next modal question box, once it is up: its text into `text`,
// Yes or No.
void AnswerQuestionBox(bool yes, QString* text) {
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return AnswerQuestionBox(yes, text);
    *text = box->text();
    box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
  });
}

SaveRequest WavRequest(const QString& folder, const QString& name) {
  return SaveRequest{QStringLiteral("声音文件（*.wav)|*.wav"), 0, folder, name};
}

// The dialog opens in the folder asked for with the name proposed; a name
// typed without an extension gets the type's.
TEST(SaveFileDialog, RealDialogOpensWhereAskedWithTheProposedName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QtSaveFileDialog dialog;
  const QString proposed = QStringLiteral("录音 2027-01-02 20-15-03.wav");
  QString shownFolder, shownName;
  AnswerFileDialog([&](QFileDialog* open) {
    shownFolder = open->directory().absolutePath();
    auto* edit = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit) shownName = edit->text();
    if (edit) edit->setText(QStringLiteral("take"));
    static_cast<QDialog*>(open)->accept();
  });
  const std::optional<SaveAnswer> chosen = dialog.Ask(nullptr, WavRequest(dir.path(), proposed));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(shownFolder, QDir(dir.path()).absolutePath());
  EXPECT_EQ(shownName, proposed);
  EXPECT_EQ(chosen->path, dir.filePath(QStringLiteral("take.wav")));
  EXPECT_EQ(chosen->filterIndex, 0);

  CancelFileDialog();
  EXPECT_FALSE(dialog.Ask(nullptr, WavRequest(dir.path(), proposed)).has_value());
}

// An existing file is replaced only once the user said so: No keeps the
// dialog open, Yes takes the name.
TEST(SaveFileDialog, RealDialogAsksBeforeReplacingAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile existing(dir.filePath(QStringLiteral("old.wav")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  QtSaveFileDialog dialog;
  QString firstQuestion, secondQuestion;
  bool stayedOpen = false;
  AnswerFileDialog([&](QFileDialog* open) {
    open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(existing.fileName());
    AnswerQuestionBox(false, &firstQuestion);
    static_cast<QDialog*>(open)->accept();
    stayedOpen = open->isVisible() && open->result() != QDialog::Accepted;
    AnswerQuestionBox(true, &secondQuestion);
    static_cast<QDialog*>(open)->accept();
  });
  const std::optional<SaveAnswer> chosen = dialog.Ask(nullptr, WavRequest(dir.path(), QStringLiteral("new.wav")));
  EXPECT_TRUE(stayedOpen) << "No keeps the dialog open";
  EXPECT_FALSE(firstQuestion.isEmpty()) << "the dialog asked";
  EXPECT_TRUE(firstQuestion.contains(QStringLiteral("old.wav"))) << firstQuestion.toStdString();
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->path, existing.fileName());
}

// A file or folder whose name is not UTF-8, as Qt shows it: U+FFFD for each
// byte it cannot read.
QString AsQtShows(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

void Touch(const std::string& path) {
  if (std::FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
}

// What the dialog answers is turned back into the bytes of the file it
// names: text as UTF-8, and a name Qt could not read as the entry that Qt
// shows under it.
TEST(SaveFileDialog, AnswersBecomeTheBytesOfTheFilesTheyName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string root = QFile::encodeName(dir.path()).toStdString();
  Touch(root + "/caf\xE9.wav");
  ASSERT_EQ(::mkdir((root + "/\xE9t\xE9").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root + "/two").c_str(), 0700), 0);
  Touch(root + "/two/caf\xE9.wav");
  Touch(root + "/two/caf\xE8.wav");
  Touch(root + "/two/real\xEF\xBF\xBD.wav");
  const QString folder = dir.path();
  const struct {
    const char* what;
    QString answer;
    std::string bytes;
  } cases[] = {
      {"a name typed in Unicode", folder + QStringLiteral("/café.wav"), root + "/caf\xC3\xA9.wav"},
      {"an existing Latin-1 name picked", folder + AsQtShows("/caf\xE9.wav"), root + "/caf\xE9.wav"},
      {"a new name in a Latin-1 folder", folder + AsQtShows("/\xE9t\xE9/new.wav"), root + "/\xE9t\xE9/new.wav"},
      {"two names Qt shows alike", folder + AsQtShows("/two/caf\xE9.wav"), root + "/two/caf\xEF\xBF\xBD.wav"},
      {"a name that holds U+FFFD itself", folder + QString::fromUtf8("/two/real\xEF\xBF\xBD.wav"),
       root + "/two/real\xEF\xBF\xBD.wav"},
      {"a byte kept as its lone surrogate", folder + QStringLiteral("/caf") + QChar(0xDCE9) + QStringLiteral(".wav"),
       root + "/caf\xE9.wav"},
  };
  for (const auto& c : cases) EXPECT_EQ(SavePathBytes(c.answer), c.bytes) << c.what;
}

// Through the real dialog: the file picked in the Latin-1 listing is the
// file named.
TEST(SaveFileDialog, RealDialogAnswerForALatin1NameNamesThatFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string root = QFile::encodeName(dir.path()).toStdString();
  Touch(root + "/caf\xE9.wav");
  QtSaveFileDialog dialog;
  QString question;
  AnswerFileDialog([&](QFileDialog* open) {
    open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(dir.path() + AsQtShows("/caf\xE9.wav"));
    AnswerQuestionBox(true, &question);
    static_cast<QDialog*>(open)->accept();
  });
  auto chosen = dialog.Ask(nullptr, WavRequest(dir.path(), QString()));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_FALSE(question.isEmpty()) << "the file is there: the dialog asked";
  EXPECT_EQ(SavePathBytes(chosen->path), root + "/caf\xE9.wav");
}

}  // namespace
