// The Recorder window under the offscreen platform, over the scripted wave
// input device and the scripted mixer: layout, start-up, every handler and
// the live display.
#include "recorder/RecorderWindow.h"

#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimMixerBackend.h"
#include "platform/winmm/sim/SimWaveInBackend.h"
#include "recorder/CompactLabel.h"
#include "recorder/DisplayText.h"
#include "recorder/LineChart.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>

namespace {

// Answers the save dialog from a queue and remembers how it was asked.
class AnsweringDialog : public SaveFileDialog {
 public:
  std::optional<QString> Ask(QWidget*, const QString& filter, const QString& defaultExtension) override {
    // Counted before the queue is looked at, so a cancelled dialog counts as asked too.
    ++asked;
    lastFilter = filter;
    lastExtension = defaultExtension;
    // With nothing queued the dialog is cancelled, just as with a queued nullopt.
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<QString>> answers;
  int asked = 0;
  QString lastFilter, lastExtension;
};

// Line ids, not positions: a source's place in the mixer's list counts from 0, its id from 1.
constexpr DWORD kMicLine = 1, kStereoMixLine = 2, kCdLine = 3, kLineInLine = 4, kMonoMixLine = 5, kAuxLine = 6;

// Each line has a volume of its own, so a slider's position tells which line it shows. A slider
// has 256 positions, 257 volume units each: 40000 shows at 155, 30000 at 116, 20000 at 77, 10000
// at 38, 5000 at 19.
MixerTopology TestMixer() {
  return SimWaveInMixer({
      SimSourceLine(kMicLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 40000),
      SimSourceLine(kStereoMixLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 30000),
      SimSourceLine(kCdLine, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", 20000),
      SimSourceLine(kLineInLine, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", 10000),
      SimSourceLine(kMonoMixLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Mono Mix", 5000),
      SimSourceLine(kAuxLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Aux", 7000),
  });
}

// Gives each test a window over one simulated input device and the mixer above, with a save dialog
// that the test scripts. Tests act through the real widgets by object name, push sound in with
// Advance or AdvanceFrames, fire timers by hand with Tick, and then read back widgets, mixer,
// device and files. SetUp runs after the members are built, so the window finds the simulated
// backends already in place.
class RecorderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeWindow(); }

  // May be called again within a test. The new window is complete before the assignment destroys
  // the old one, and dialog then points at the new window's dialog.
  void MakeWindow() {
    auto answering = std::make_unique<AnsweringDialog>();
    // Kept before the move, since the window owns the dialog from then on; the pointer is good
    // only as long as that window lives.
    dialog = answering.get();
    window = std::make_unique<RecorderWindow>(std::move(answering));
  }

  template <typename T>
  T* Find(const char* name) {
    T* widget = window->findChild<T*>(QString::fromUtf8(name));
    // EXPECT, because ASSERT cannot be used in a function that returns a value. A missing widget
    // is reported by name and the caller gets null.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
  QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
  QLabel* Label(const char* name) { return Find<QLabel>(name); }
  QSlider* Slider(const char* name) { return Find<QSlider>(name); }
  QLineEdit* DelayBox() { return Find<QLineEdit>("延时_编辑框"); }
  LineChart* Chart() { return Find<LineChart>("曲线图控件1"); }

  void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
  // What a pick in the open list does: the item becomes current, then the
  // box reports the user's pick.
  void Pick(const char* name, int index) {
    QComboBox* box = Combo(name);
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, and that is the signal the window's handlers answer
    // to, so it is sent by hand.
    emit box->activated(index);
  }

  // Lets both devices take in `milliseconds` of sound in steps small enough
  // for the recorder's two buffers never to overrun.
  void Advance(int milliseconds) {
    // Rounds up to whole steps of 10 ms: 200 takes 20 steps, 25 would take 3.
    for (int done = 0; done < milliseconds; done += 10) wave->AdvanceMilliseconds(10);
  }
  void AdvanceFrames(int frames) {
    // Steps of 500 and then the rest: 1200 goes in as 500, 500 and 200.
    for (; frames > 0; frames -= 500) wave->AdvanceFrames(std::min(frames, 500));
  }

  DWORD Volume(DWORD lineId) const {
    // A snapshot taken at the call; ask again after each change.
    const MixerTopology topology = mixer->Topology();
    for (const auto& source : topology.destinations.at(0).sources)
      if (source.lineId == lineId) return source.volume.at(0);
    // An unknown id fails the test, so the 0 returned here cannot pass for a muted line.
    ADD_FAILURE() << "no line " << lineId;
    return 0;
  }
  // Gives the id of the first selected line, not its index, or -1 when none is selected.
  int SelectedLine() const {
    const MixerTopology topology = mixer->Topology();
    const auto& destination = topology.destinations.at(0);
    for (std::size_t i = 0; i < destination.selected.size(); ++i)
      if (destination.selected[i]) return static_cast<int>(destination.sources[i].lineId);
    return -1;
  }

  // The Recording row of the window's state table.
  void ExpectRecordingState() {
    // All four buttons are enabled, Record and Continue included, while the three format boxes are
    // locked until the recording stops.
    for (const char* name : {"录制_按钮", "暂停_按钮", "继续_按钮", "停止_按钮"})
      EXPECT_TRUE(Button(name)->isEnabled()) << name;
    for (const char* name : {"声道_组合框", "采样率_组合框", "采样大小_组合框"})
      EXPECT_FALSE(Combo(name)->isEnabled()) << name;
    EXPECT_TRUE(DelayBox()->isEnabled());
    // The display's two rates: the waveform timer has a period of 1 ms, the time display one of
    // 100 ms.
    EXPECT_EQ(window->WaveformTimer().Period(), 1);
    EXPECT_EQ(window->TimeTimer().Period(), 100);
    EXPECT_FALSE(window->DelayTimer().IsRunning());
    EXPECT_TRUE(window->Recorder().IsRecording());
  }

  std::int32_t Channels() {
    std::int32_t channels = 0;
    window->Recorder().GetFormat(&channels, nullptr, nullptr);
    return channels;
  }

  // The order of these members matters. Backends and the scopes that install them come before the
  // window, and members are destroyed in reverse, so the window closes its devices while the
  // simulated ones are still installed. With the virtual clock, sound arrives when a test advances
  // it.
  std::shared_ptr<SimWaveInBackend> wave = std::make_shared<SimWaveInBackend>(1, SimClock::Virtual);
  ScopedWaveInBackend waveScope{wave};
  std::shared_ptr<SimMixerBackend> mixer = std::make_shared<SimMixerBackend>(TestMixer());
  ScopedMixerBackend mixerScope{mixer};
  QTemporaryDir dir;
  AnsweringDialog* dialog = nullptr;
  std::unique_ptr<RecorderWindow> window;
};

struct ControlCase {
  const char* name;
  // Position and size relative to the group box, which the test also checks to be the parent.
  QRect place;
  const char* text;  // nullptr: no text to check
};

TEST_F(RecorderWindowTest, EveryControlSitsAtItsPlaceWithItsText) {
  const ControlCase cases[] = {
      {"标签1", {7, 15, 48, 24}, "线路数:"},
      {"声道_组合框", {55, 15, 112, 20}, nullptr},
      {"标签2", {175, 15, 40, 24}, "采样率:"},
      {"采样率_组合框", {223, 15, 112, 20}, nullptr},
      {"标签3", {343, 15, 56, 24}, "采样大小:"},
      {"采样大小_组合框", {399, 15, 112, 20}, nullptr},
      {"曲线图控件1", {8, 47, 503, 104}, nullptr},
      {"延时_编辑框", {7, 159, 56, 20}, ""},
      {"延时_标签", {71, 159, 128, 20}, "延迟*/秒进行操作"},
      {"标签6", {215, 159, 80, 20}, "打开录制设备"},
      {"设备_组合框", {311, 159, 112, 20}, nullptr},
      {"标签4", {7, 183, 64, 20}, "麦克风音量"},
      {"滑块条1", {71, 183, 176, 20}, nullptr},
      {"标签5", {247, 183, 88, 20}, nullptr},
      {"滑块条2", {335, 183, 184, 20}, nullptr},
      {"录制_按钮", {7, 215, 50, 24}, "录制"},
      {"暂停_按钮", {79, 215, 50, 24}, "暂停"},
      {"继续_按钮", {151, 215, 50, 24}, "继续"},
      {"停止_按钮", {223, 215, 50, 24}, "停止"},
      {"位置_标签", {287, 215, 72, 24}, "位置:"},
      {"提示标签", {375, 215, 136, 24}, ""},
  };
  auto* group = Find<QGroupBox>("分组框1");
  EXPECT_EQ(group->geometry(), QRect(1, 1, 524, 247));
  for (const auto& c : cases) {
    // Looked up as a plain QWidget, so one table serves labels, boxes, buttons and the chart.
    auto* widget = Find<QWidget>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), group) << c.name;
    EXPECT_EQ(widget->geometry(), c.place) << c.name;
    if (!c.text) continue;
    QString text;
    // A cast to the wrong type gives null, so one of the three at most fills in the text.
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
  }
  EXPECT_EQ(window->pos(), QPoint(50, 50));
}

// The room a text needs in a widget's font, lines and all.
QSize TextSize(const QWidget* widget, const QString& text) {
  QString lines = text;
  // The position text breaks its lines with CR LF; with the carriage return gone, the newline
  // alone splits the lines and no extra glyph is measured.
  lines.remove(QLatin1Char('\r'));
  // The huge rectangle keeps the measuring from being limited by the widget's present size.
  return widget->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, lines).size();
}

TEST_F(RecorderWindowTest, EveryTextFitsItsControl) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    // Checked below with their texts.
    if (label->objectName() == QStringLiteral("提示标签") || label->objectName() == QStringLiteral("位置_标签"))
      continue;
    const QSize need = TextSize(label, label->text());
    EXPECT_LE(need.width(), label->contentsRect().width()) << label->objectName().toStdString();
    EXPECT_LE(need.height(), label->contentsRect().height()) << label->objectName().toStdString();
  }
  // The position shows counts of up to seven digits, as the form's 72
  // pixels did; longer ones are cut at the label's edge.
  auto* position = Find<CompactLabel>("位置_标签");
  position->setText(DisplayText::Position(9999999));
  ASSERT_EQ(position->Lines().size(), 2);
  for (const QString& line : position->Lines())
    EXPECT_LE(TextSize(position, line).width(), position->width()) << line.toStdString();
  EXPECT_LE(2 * position->LinePitch(), position->height());
  QLabel* status = Label("提示标签");
  for (const char* text : {"正在录制...", "完成录制...", "无法开始录音", "保存失败"})
    EXPECT_LE(TextSize(status, QString::fromUtf8(text)).width(), status->width()) << text;
  // 8 pixels are left for the button's frame: in a button 50 wide the text may take 42.
  for (QPushButton* button : window->findChildren<QPushButton*>())
    EXPECT_LE(TextSize(button, button->text()).width() + 8, button->width()) << button->objectName().toStdString();
  for (QComboBox* box : window->findChildren<QComboBox*>()) {
    // The style tells how much of the box is left for text beside the arrow, which is less than
    // the box's full width.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // Every item is measured, not just the current one, since a pick can bring up any of them.
    for (int i = 0; i < box->count(); ++i)
      EXPECT_LE(TextSize(box, box->itemText(i)).width(), field.width()) << box->itemText(i).toStdString();
    EXPECT_LE(TextSize(box, box->itemText(0)).height(), box->height()) << box->objectName().toStdString();
  }
}

TEST_F(RecorderWindowTest, ThePositionLabelShowsTheGroupBoxBehindIt) {
  // The label paints its own background, so that a new count repaints the
  // label alone; what it paints there must be what lies behind it.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* position = Find<CompactLabel>("位置_标签");
  ASSERT_TRUE(position->testAttribute(Qt::WA_OpaquePaintEvent));
  // The label's geometry is relative to the group box, while grab takes window coordinates.
  const QRect area = position->geometry().translated(position->parentWidget()->pos());
  // The right-hand columns hold no text of the start-up caption "位置:".
  const QRect blank(area.right() - 11, area.top(), 12, area.height());
  const QImage shown = window->grab(blank).toImage();
  position->hide();
  const QImage behind = window->grab(blank).toImage();
  position->show();
  // Two null images compare equal, so without this check a failed grab would pass the next line.
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown, behind);
  // The caption itself is still drawn.
  EXPECT_NE(window->grab(area).toImage(), [&] {
    // The label is shown again before returning, because the order in which the two compared
    // images are made is not fixed.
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
      {"采样率_组合框", {{"8000HZ", 8000}, {"11025HZ", 11025}, {"22050HZ", 22050}, {"44100HZ", 44100}}},
      {"采样大小_组合框", {{"8", 8}, {"16", 16}}},
      {"设备_组合框",
       {{"麦克风", 0}, {"MonoMix", 1}, {"CD唱机", 2}, {"StereoMix", 3}, {"线路输入", 4}, {"默认", 5}}},
  };
  for (const auto& [name, items] : boxes) {
    QComboBox* box = Combo(name);
    // Must hold before the loop, which uses the box's indexes on the expected list.
    ASSERT_EQ(box->count(), static_cast<int>(items.size())) << name;
    for (int i = 0; i < box->count(); ++i) {
      EXPECT_EQ(box->itemText(i), QString::fromUtf8(items[static_cast<std::size_t>(i)].text)) << name;
      // The item data is the number the format pick hands to the recorder, not the text or the
      // index: item 3 of the rates gives 44100.
      EXPECT_EQ(box->itemData(i).toInt(), items[static_cast<std::size_t>(i)].value) << name;
    }
  }
}

TEST_F(RecorderWindowTest, StatusBarHasTwoFixedPanels) {
  auto* bar = Find<QStatusBar>("状态条");
  // QRect::bottom is the last row inside, hence height - 1 for a bar flush with the window's lower
  // edge.
  EXPECT_EQ(bar->geometry().bottom(), window->height() - 1);
  auto* author = bar->findChild<QLabel*>(QStringLiteral("作者_面板"));
  auto* web = bar->findChild<QLabel*>(QStringLiteral("网站_面板"));
  ASSERT_NE(author, nullptr);
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(author->width(), 200);
  EXPECT_EQ(web->width(), 500);
  EXPECT_EQ(author->text(), QStringLiteral("作者:") + DisplayText::kAuthor);
  EXPECT_EQ(web->text(), QStringLiteral("官方网站:") + DisplayText::kWebAddress);
}

TEST_F(RecorderWindowTest, StartUpShowsTheDefaultFormatAndSelectsStereoMix) {
  EXPECT_EQ(window->windowTitle(), DisplayText::StartCaption());
  EXPECT_EQ(Combo("声道_组合框")->currentText(), QStringLiteral("单声道"));
  EXPECT_EQ(Combo("采样率_组合框")->currentText(), QStringLiteral("8000HZ"));
  EXPECT_EQ(Combo("采样大小_组合框")->currentText(), QStringLiteral("16"));
  EXPECT_EQ(Combo("设备_组合框")->currentText(), QStringLiteral("StereoMix"));
  EXPECT_EQ(Label("标签5")->text(), QStringLiteral("StereoMix音量"));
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
  // Same colour as the background: the chart's caption is there but cannot be seen.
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

TEST_F(RecorderWindowTest, ChannelPickSetsTheFormatAndOnlyShowsTheMatchingSource) {
  Pick("设备_组合框", 2);  // CD: 标签5 and the selector follow the user's pick
  ASSERT_EQ(Label("标签5")->text(), QStringLiteral("CD唱机音量"));
  ASSERT_EQ(SelectedLine(), static_cast<int>(kCdLine));
  // From here on the call list holds only what the channel picks cause, so empty means no mixer
  // call at all.
  mixer->ClearCalls();

  Pick("声道_组合框", 1);
  std::int32_t channels = 0, rate = 0, bits = 0;
  window->Recorder().GetFormat(&channels, &rate, &bits);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(Combo("设备_组合框")->currentText(), QStringLiteral("StereoMix"));
  // No source handler ran: caption, selector and mixer untouched.
  EXPECT_EQ(Label("标签5")->text(), QStringLiteral("CD唱机音量"));
  EXPECT_EQ(SelectedLine(), static_cast<int>(kCdLine));
  EXPECT_TRUE(mixer->Calls().empty());

  // Mono shows MonoMix and stereo shows StereoMix, in the box alone.
  Pick("声道_组合框", 0);
  EXPECT_EQ(Channels(), 1);
  EXPECT_EQ(Combo("设备_组合框")->currentText(), QStringLiteral("MonoMix"));
  EXPECT_TRUE(mixer->Calls().empty());
}

TEST_F(RecorderWindowTest, KeyboardPickRunsTheHandlerButTheProgramsOwnSelectionDoesNot) {
  // Changes the index without a user's pick: the box shows stereo, the recorder stays at one
  // channel.
  Combo("声道_组合框")->setCurrentIndex(1);
  EXPECT_EQ(Channels(), 1);
  // Back to item 0, so that the Down key has an item to move to.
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

TEST_F(RecorderWindowTest, RecordWithoutDelayStartsAtOnce) {
  Click("录制_按钮");
  ExpectRecordingState();
  EXPECT_EQ(wave->OpenDeviceCount(), 2u);  // the probe's and the recorder's
}

TEST_F(RecorderWindowTest, DelayCountsDownAndStartsOnTheLastTick) {
  QTest::keyClicks(DelayBox(), QStringLiteral("2"));
  EXPECT_EQ(Label("延时_标签")->text(), QStringLiteral("延迟2秒进行操作"));
  Click("录制_按钮");
  EXPECT_FALSE(DelayBox()->isEnabled());
  EXPECT_EQ(window->DelayTimer().Period(), 1000);
  EXPECT_FALSE(window->Recorder().IsRecording());
  EXPECT_FALSE(Combo("声道_组合框")->isEnabled());
  EXPECT_TRUE(Button("停止_按钮")->isEnabled());
  EXPECT_FALSE(window->TimeTimer().IsRunning());

  // Ticked by hand, so no second is waited for. Each tick takes one off the number in the box, and
  // the one that reaches 0 starts the recording: 2 becomes 1, then 0.
  window->DelayTimer().Tick();
  EXPECT_EQ(DelayBox()->text(), QStringLiteral("1"));
  EXPECT_EQ(Label("延时_标签")->text(), QStringLiteral("延迟1秒进行操作"));
  EXPECT_FALSE(window->Recorder().IsRecording());
  EXPECT_FALSE(DelayBox()->isEnabled());

  window->DelayTimer().Tick();
  EXPECT_EQ(DelayBox()->text(), QStringLiteral("0"));
  EXPECT_EQ(Label("延时_标签")->text(), QStringLiteral("延迟0秒进行操作"));
  ExpectRecordingState();
}

TEST_F(RecorderWindowTest, DelayThatIsNoPositiveNumberStartsAtOnce) {
  // Zero, a negative number, no number at all, and a negative one between a space and a letter.
  for (const char* text : {"0", "-3", "abc", " -1x"}) {
    // A fresh window for each text, since the last one is still recording.
    MakeWindow();
    DelayBox()->setText(QString::fromUtf8(text));
    Click("录制_按钮");
    SCOPED_TRACE(text);
    ExpectRecordingState();
    EXPECT_EQ(DelayBox()->text(), QString::fromUtf8(text));
  }
}

TEST_F(RecorderWindowTest, DelayReadsTheLeadingNumber) {
  DelayBox()->setText(QStringLiteral(" 2s"));
  Click("录制_按钮");
  EXPECT_EQ(window->DelayTimer().Period(), 1000);
  window->DelayTimer().Tick();
  EXPECT_EQ(DelayBox()->text(), QStringLiteral("1"));
  window->DelayTimer().Tick();
  ExpectRecordingState();
}

TEST_F(RecorderWindowTest, PauseHoldsTheCountAndContinueGoesOn) {
  Click("录制_按钮");
  Advance(200);
  Click("暂停_按钮");
  EXPECT_FALSE(window->TimeTimer().IsRunning());
  EXPECT_FALSE(window->WaveformTimer().IsRunning());
  const std::int32_t paused = window->Recorder().GetRecordedBytes();
  EXPECT_GT(paused, 0);
  // Sound keeps coming while paused and must not be counted.
  Advance(200);
  EXPECT_EQ(window->Recorder().GetRecordedBytes(), paused);

  Click("继续_按钮");
  EXPECT_EQ(window->WaveformTimer().Period(), 1);
  EXPECT_EQ(window->TimeTimer().Period(), 100);
  Advance(200);
  EXPECT_GT(window->Recorder().GetRecordedBytes(), paused);
}

// The data of a canonical WAV file, after checking its 44-byte header.
QByteArray WavData(const QString& path, int channels, int rate, int bits) {
  QFile file(path);
  // The empty result makes the caller's size check fail.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  EXPECT_GE(bytes.size(), 44);
  // memcpy works at any offset, aligned or not. The bytes are taken in the host's order, which
  // agrees with WAV on little-endian machines.
  auto u32 = [&](int at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
  };
  auto u16 = [&](int at) {
    std::uint16_t v;
    std::memcpy(&v, bytes.constData() + at, 2);
    return v;
  };
  EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
  EXPECT_EQ(bytes.mid(8, 8), QByteArray("WAVEfmt "));
  // Format tag 1 is plain PCM; channels, rate and bits follow at their fixed offsets.
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), channels);
  EXPECT_EQ(u32(24), static_cast<std::uint32_t>(rate));
  EXPECT_EQ(u16(34), bits);
  EXPECT_EQ(bytes.mid(36, 4), QByteArray("data"));
  // The length field has to match the real rest of the file: 16000 bytes of data make a file of
  // 16044. A stale tail or an unfinished header shows here.
  EXPECT_EQ(u32(40), static_cast<std::uint32_t>(bytes.size() - 44));
  return bytes.mid(44);
}

TEST_F(RecorderWindowTest, StopSavesWhatTheDialogNames) {
  const QString path = dir.filePath(QStringLiteral("take.wav"));
  dialog->answers.push_back(path);
  Click("录制_按钮");
  AdvanceFrames(8000);
  Click("停止_按钮");

  EXPECT_EQ(dialog->asked, 1);
  EXPECT_EQ(dialog->lastFilter, QStringLiteral("声音文件（*.wav)|*.wav"));
  EXPECT_EQ(dialog->lastExtension, QStringLiteral(".wav"));
  const QByteArray data = WavData(path, 1, 8000, 16);
  ASSERT_EQ(data.size(), 16000);
  // Below 65536 frames the sample holds the whole frame number, so no mask is needed.
  for (int frame = 0; frame < 8000; frame += 997)
    EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<const BYTE*>(data.constData()) + 2 * frame, 2),
              static_cast<std::uint32_t>(frame));
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
  for (const char* name : {"声道_组合框", "采样率_组合框", "采样大小_组合框"})
    EXPECT_TRUE(Combo(name)->isEnabled()) << name;
  // Stopped: the three buttons stay enabled, no timer runs.
  for (const char* name : {"暂停_按钮", "继续_按钮", "停止_按钮"}) EXPECT_TRUE(Button(name)->isEnabled()) << name;
  EXPECT_FALSE(window->TimeTimer().IsRunning());
  EXPECT_FALSE(window->WaveformTimer().IsRunning());
}

TEST_F(RecorderWindowTest, StopReplacesAnExistingFileWithoutAsking) {
  const QString path = dir.filePath(QStringLiteral("old.wav"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Much longer than the 4044 bytes that replace it, so a file written over without being cut
    // would fail the length check in WavData.
    old.write(QByteArray(100000, 'x'));
  }
  dialog->answers.push_back(path);
  Pick("声道_组合框", 1);
  Click("录制_按钮");
  AdvanceFrames(1000);
  Click("停止_按钮");
  EXPECT_EQ(WavData(path, 2, 8000, 16).size(), 4000);
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
}

TEST_F(RecorderWindowTest, CancelledDialogSavesNothingAndTheRecordingStays) {
  dialog->answers.push_back(std::nullopt);
  Click("录制_按钮");
  AdvanceFrames(1000);
  Click("停止_按钮");
  EXPECT_EQ(dialog->asked, 1);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
  EXPECT_TRUE(Combo("采样率_组合框")->isEnabled());

  const QString path = dir.filePath(QStringLiteral("later.wav"));
  dialog->answers.push_back(path);
  // A second Stop with nothing recorded since asks again and saves the same 1000 frames, 2000
  // bytes.
  Click("停止_按钮");
  EXPECT_EQ(WavData(path, 1, 8000, 16).size(), 2000);
}

TEST_F(RecorderWindowTest, FileErrorIsShownAndTheRecordingCanBeSavedAgain) {
  // The folder does not exist, so the file cannot be created.
  const QString bad = dir.filePath(QStringLiteral("no such folder/take.wav"));
  dialog->answers.push_back(bad);
  Click("录制_按钮");
  AdvanceFrames(1000);
  Click("停止_按钮");
  // This failure names the path; the one in the next test has no text beyond the bare message.
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("保存失败: 找不到文件 ") + bad);
  EXPECT_TRUE(Combo("声道_组合框")->isEnabled());

  const QString good = dir.filePath(QStringLiteral("take.wav"));
  dialog->answers.push_back(good);
  Click("停止_按钮");
  EXPECT_EQ(WavData(good, 1, 8000, 16).size(), 2000);
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("完成录制..."));
}

TEST_F(RecorderWindowTest, SaveThatReturnsFalseIsShown) {
  const QString path = dir.filePath(QStringLiteral("take.wav"));
  dialog->answers.push_back(path);
  Click("录制_按钮");
  AdvanceFrames(1000);
  // Set after recording has begun, so that it meets the close that Stop causes.
  wave->FailCall(WaveInCall::Close, MMSYSERR_ERROR);
  Click("停止_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("保存失败"));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(Combo("声道_组合框")->isEnabled());
}

TEST_F(RecorderWindowTest, FailedStartIsShownAndTheButtonsStillChange) {
  // The probe opened its device when the window was made, so this failure meets the recorder's
  // open.
  wave->FailCall(WaveInCall::Open, MMSYSERR_ALLOCATED);
  Click("录制_按钮");
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("无法开始录音"));
  EXPECT_FALSE(window->Recorder().IsRecording());
  EXPECT_TRUE(Button("停止_按钮")->isEnabled());
  EXPECT_FALSE(Combo("声道_组合框")->isEnabled());
  EXPECT_TRUE(window->TimeTimer().IsRunning());  // the monitor is open

  // The ticks then show only the time of -1 bytes, which rounds to 0.
  window->TimeTimer().Tick();
  // -1 / 16000 is about -0.00006, shown as 0.
  EXPECT_EQ(window->windowTitle(), DisplayText::RecordingCaption(-1, 16000));
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("已经录制时间(秒):0")));
  EXPECT_EQ(Label("位置_标签")->text(), QStringLiteral("位置:"));
  EXPECT_EQ(Label("提示标签")->text(), QStringLiteral("无法开始录音"));
}

struct DisplayCase {
  // Indexes into the three boxes, not the values.
  int channelItem, rateItem, sizeItem;
  int frames;
  std::int32_t bytes;
  const char* seconds;
};

TEST_F(RecorderWindowTest, TimeTickShowsSecondsPositionAndStatus) {
  const DisplayCase cases[] = {
      {0, 0, 1, 12000, 24000, "1.5"},       // default format
      {1, 3, 1, 88200, 352800, "2"},        // 44100 Hz stereo 16 bits, 2 s
      {0, 0, 0, 12345, 12345, "1.54"},      // 8000 Hz mono 8 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    MakeWindow();
    Pick("声道_组合框", c.channelItem);
    Pick("采样率_组合框", c.rateItem);
    Pick("采样大小_组合框", c.sizeItem);
    Click("录制_按钮");
    AdvanceFrames(c.frames);
    // Bytes are frames times channels times bytes per sample: 88200 * 2 * 2 = 352800. Divided by
    // 176400 bytes a second that gives 2; 12345 / 8000 = 1.543 is shown as 1.54.
    ASSERT_EQ(window->Recorder().GetRecordedBytes(), c.bytes);
    window->TimeTimer().Tick();
    EXPECT_EQ(window->windowTitle(), DisplayText::StartCaption() + QStringLiteral(" 已经录制时间(秒):") +
                                         QString::fromUtf8(c.seconds));
    EXPECT_EQ(Label("位置_标签")->text(), QStringLiteral("位置:\r\n") + QString::number(c.bytes) +
                                               QStringLiteral("/字节"));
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
  AdvanceFrames(4000);
  QTest::qWait(150);  // a stopped timer does not tick
  EXPECT_EQ(window->windowTitle(), caption);
  EXPECT_EQ(Label("位置_标签")->text(), position);

  Click("继续_按钮");
  AdvanceFrames(4000);
  window->TimeTimer().Tick();
  // 4000 frames before the pause and 4000 after it, 2 bytes each; the 4000 during the pause are
  // not in it.
  EXPECT_EQ(Label("位置_标签")->text(), DisplayText::Position(16000));
}

TEST_F(RecorderWindowTest, WaveformTickCopiesTheProbesFirstHundredSamples) {
  Click("录制_按钮");
  // The probe's block fills with the sim signal (frame numbers) ...
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // More sound goes in at each poll until the hundredth sample is no longer 0; the first
        // block need not be there at once.
        wave->AdvanceFrames(2048);
        std::int16_t last = 0;
        window->Probe().GetSample(last, 100);
        return last != 0;
      },
      5000));
  window->WaveformTimer().Tick();
  for (int j = 0; j < 100; ++j) {
    std::int16_t sample = 0;
    // Samples count from 1, chart points from 0.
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
    // Block n starts at frame 2048 * n and its hundredth sample is 99 further: 99, 2147, 4195.
    const double expected = 2048.0 * block + 99;
    wave->AdvanceFrames(2048);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chart()->ValueAt(99) == expected; }, 5000))
        << "block " << block << " shows " << Chart()->ValueAt(99);
  }

  // Paused, new blocks leave the chart as it was.
  Click("暂停_按钮");
  wave->AdvanceFrames(2048);
  QTest::qWait(100);
  // Still the third block's 4195; a fourth would have brought 6243.
  EXPECT_EQ(Chart()->ValueAt(99), 2048.0 * 2 + 99);
}

TEST_F(RecorderWindowTest, WaveformTickDoesNothingWhileNotRecording) {
  wave->AdvanceFrames(2048);
  Chart()->SetCurrentPoint(5);
  // A marker that the signal, whose samples are small frame numbers from 0 up, does not hold.
  Chart()->SetValue(-77.0);
  window->WaveformTimer().Tick();
  EXPECT_EQ(Chart()->ValueAt(5), -77.0);
}

TEST_F(RecorderWindowTest, SourcePicksFollowTheTable) {
  struct SourceCase {
    int item;
    const char* caption;  // after the pick
    int selectedLine;
    int sourcePosition;
  };
  // The rows build on each other and must keep their order: item 0 leaves the caption and second
  // slider of item 4 as they are, and item 5 leaves the microphone line of item 0 selected.
  const SourceCase cases[] = {
      {1, "MonoMix音量", kMonoMixLine, 5000 / 257},
      {2, "CD唱机音量", kCdLine, 20000 / 257},
      {4, "线路输入音量", kLineInLine, 10000 / 257},
      {0, "线路输入音量", kMicLine, 10000 / 257},  // caption and second slider unchanged
      {5, "StereoMix音量", kMicLine, 30000 / 257},  // "默认" selects nothing
      {3, "StereoMix音量", kStereoMixLine, 30000 / 257},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    Pick("设备_组合框", c.item);
    EXPECT_EQ(Label("标签5")->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(SelectedLine(), c.selectedLine);
    // The first slider stays with the microphone, whatever source is picked.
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
  // A user's move of this slider also brings CD, Line In and Aux to a fixed 15000 from 20000,
  // 10000 and 7000, while Mono Mix keeps its own.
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
  // Taken while the button is still down, so that a write caused by the release would show as a
  // difference.
  const std::size_t writesWhileDragging = mixer->CountCalls(MixerFunction::SetControlDetails);
  const int position = mic->sliderPosition();
  QTest::mouseRelease(mic, Qt::LeftButton, Qt::NoModifier, QPoint(80, start.y()));
  EXPECT_GT(position, 0);
  EXPECT_GE(writesWhileDragging, 2u);
  EXPECT_EQ(mixer->CountCalls(MixerFunction::SetControlDetails), writesWhileDragging);
  EXPECT_EQ(Volume(kMicLine), static_cast<DWORD>(position) * 257u);
}

TEST_F(RecorderWindowTest, ClosingWhileRecordingEndsTheProgramWithoutSaving) {
  // Queued so that a dialog asked by mistake would leave a file, which the check for an empty
  // folder finds.
  dialog->answers.push_back(dir.filePath(QStringLiteral("never.wav")));
  window->show();
  // Runs once exec has started its event loop; closing the window inside that loop is what ends
  // exec.
  QTimer::singleShot(0, [&] {
    Click("录制_按钮");
    AdvanceFrames(1000);
    window->close();
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(dialog->asked, 0);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  // The close request closed the mixer and the probe.
  EXPECT_EQ(window->MixerHandle(), nullptr);
  EXPECT_FALSE(window->Probe().IsMonitorOpen());
  EXPECT_EQ(wave->OpenDeviceCount(), 1u);  // only the recording's, lost with the window
  window.reset();
  EXPECT_EQ(wave->OpenDeviceCount(), 0u);
}

TEST(RecorderWindowNothingThere, NoDeviceAndNoMixerLeaveTheWindowUp) {
  // The fixture has a device and a mixer, so this test builds its own backends with none. The
  // scopes come before the window and so outlive it.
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
  // With no mixer the slider has the empty range 0..0 and cannot be moved.
  EXPECT_EQ(source->maximum(), 0);
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("标签5"))->text(), QStringLiteral("StereoMix音量"));

  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("录制_按钮")), Qt::LeftButton);
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("提示标签"))->text(), QStringLiteral("无法开始录音"));
  // No probe: Record starts no display timers; Continue starts them anyway.
  EXPECT_FALSE(window.TimeTimer().IsRunning());
  EXPECT_FALSE(window.WaveformTimer().IsRunning());
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("继续_按钮")), Qt::LeftButton);
  EXPECT_TRUE(window.TimeTimer().IsRunning());
  // The tick copes with a recorder that never started: the time shown is 0.
  window.TimeTimer().Tick();
  EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral("已经录制时间(秒):0")));
}

}  // namespace
