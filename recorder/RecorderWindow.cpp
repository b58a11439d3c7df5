// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecorderWindow.h"

#include "platform/winmm/WaveInObserver.h"
#include "platform/winmm/WaveInStreamName.h"
#include "recorder/CompactLabel.h"
#include "recorder/DiskSpaceStatus.h"
#include "recorder/DisplayText.h"
#include "recorder/LevelMeter.h"
#include "recorder/LineChart.h"
#include "recorder/RecordingSave.h"
#include "recorder/RecoveryOffer.h"
#include "recorder/SoundServerNames.h"
#include "recorder/mixer/MixerRoutines.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

#include <algorithm>
#include <climits>

namespace {

// The designed client area: the group box at (1, 1), 524 × 247, and the
// status bar below it.
constexpr int kClientWidth = 526;
constexpr int kStatusBarTop = 249;
constexpr int kStatusBarHeight = 22;
constexpr int kAuthorPanelWidth = 200;
constexpr int kWebPanelWidth = 500;
// The level meter covers the end of the web panel, right of its text.
constexpr int kMeterLeft = 400;
// The designed sizes hold text of the system's 12-pixel dialog font.
constexpr int kFontPixels = 12;
// The byte position's two lines share one 24-pixel row.
constexpr int kPositionFontPixels = 11;

QString RecordingStatus() { return RecorderWindow::tr("正在录制..."); }
QString NotStartedStatus() { return RecorderWindow::tr("无法开始录音"); }
QString InterruptedStatus() { return RecorderWindow::tr("录音已中断"); }
QString SourceMissingStatus() { return RecorderWindow::tr("所选录音源不可用"); }
QString PausedStatus() { return RecorderWindow::tr("已暂停"); }

constexpr int kWaveformPeriodMs = 1;
constexpr int kTimePeriodMs = 100;
constexpr int kDelayPeriodMs = 1000;

// The item value of the selected item, −1 without a selection.
int SelectedValue(const QComboBox* box) { return box->currentIndex() < 0 ? -1 : box->currentData().toInt(); }

void SelectByValue(QComboBox* box, int value) {
  const int index = box->findData(value);
  if (index >= 0) box->setCurrentIndex(index);
}

// The delay box read as C's atoi does: white space, a sign, the leading
// digits; a text that begins with no number is 0. Kept within int.
int LeadingInteger(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
    value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), 1LL + INT_MAX);
  value = negative ? -value : value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// 标签5's caption as shown; the handlers know it by its untranslated text.
QString VolumeCaptionText(const std::string& caption) {
  return QCoreApplication::translate("RecordingSourceHandlers", caption.c_str());
}

template <typename Widget>
Widget* Place(Widget* widget, const char16_t* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromUtf16(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* Label(QWidget* parent, const char16_t* name, const QString& text, int left, int top, int width, int height) {
  auto* label = Place(new QLabel(text, parent), name, left, top, width, height);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

QComboBox* Combo(QWidget* parent, const char16_t* name, std::initializer_list<std::pair<QString, int>> items, int left,
                 int top, int width, int height) {
  auto* box = Place(new QComboBox(parent), name, left, top, width, height);
  for (const auto& [text, value] : items) box->addItem(text, value);
  return box;
}

QPushButton* Button(QWidget* parent, const char16_t* name, const QString& text, int left, int top) {
  return Place(new QPushButton(text, parent), name, left, top, 50, 24);
}

QSlider* Slider(QWidget* parent, const char16_t* name, int left, int top, int width, int height) {
  auto* slider = Place(new QSlider(Qt::Horizontal, parent), name, left, top, width, height);
  slider->setRange(0, 0);
  return slider;
}

}  // namespace

RecorderWindow::RecorderWindow(std::unique_ptr<SaveFileDialog> dialog,
                               std::unique_ptr<RecoveryQuestion> recoveryQuestion, QWidget* parent)
    : QWidget(parent),
      时间时钟([this] { OnTimeTick(); }),
      波形时钟([this] { OnWaveformTick(); }, WindowTimer::Pacing::OnWake),
      拖延时钟([this] { OnDelayTick(); }),
      通用对话框(std::move(dialog)),
      m_recoveryQuestion(std::move(recoveryQuestion)),
      m_mixerChanges(this, [this] { OnMixerChanged(); }),
      m_reconnect([this] { return TryReconnect(); }) {
  setObjectName(QStringLiteral("窗口"));
  BuildControls();
  StartUp();
}

RecorderWindow::~RecorderWindow() {
  // Window end: both closes do nothing when the close request already ran.
  // A recording that was not saved is lost here. After CloseMixer no mixer
  // change arrives, after Detach no device failure.
  CloseMixer(m_mixer);
  EndWatching();
  录音音波控件.CloseMonitor();
  QCoreApplication::quit();
}

void RecorderWindow::BuildControls() {
  // The texts are Chinese or English: a CJK face first, for Latin text too,
  // so both scripts share one set of metrics; the platform's font when none is there.
  QFont font = this->font();
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                    QStringLiteral("WenQuanYi Micro Hei"), font.family()});
  font.setPixelSize(kFontPixels);
  setFont(font);
  move(50, 50);
  setFixedSize(kClientWidth, kStatusBarTop + kStatusBarHeight);

  分组框1 = Place(new QGroupBox(this), u"分组框1", 1, 1, 524, 247);
  QWidget* box = 分组框1;
  标签1 = Label(box, u"标签1", tr("线路数:"), 7, 15, 48, 24);
  声道_组合框 = Combo(box, u"声道_组合框", {{tr("单声道"), 1}, {tr("立体声双声道"), 2}}, 55, 15, 112, 20);
  标签2 = Label(box, u"标签2", tr("采样率:"), 175, 15, 40, 24);
  采样率_组合框 = Combo(box, u"采样率_组合框",
                        {{tr("8000HZ"), 8000},
                         {tr("11025HZ"), 11025},
                         {tr("22050HZ"), 22050},
                         {tr("44100HZ"), 44100},
                         {tr("48000HZ"), 48000}},
                        223, 15, 112, 20);
  标签3 = Label(box, u"标签3", tr("采样大小:"), 343, 15, 56, 24);
  采样大小_组合框 =
      Combo(box, u"采样大小_组合框", {{QStringLiteral("8"), 8}, {QStringLiteral("16"), 16}}, 399, 15, 112, 20);
  曲线图控件1 = Place(new LineChart(box), u"曲线图控件1", 8, 47, 503, 104);
  延时_编辑框 = Place(new QLineEdit(box), u"延时_编辑框", 7, 159, 56, 20);
  延时_标签 = Label(box, u"延时_标签", tr("延迟*/秒进行操作"), 71, 159, 128, 20);
  标签6 = Label(box, u"标签6", tr("打开录制设备"), 215, 159, 80, 20);
  设备_组合框 = Combo(box, u"设备_组合框",
                      {{tr("麦克风"), 0},
                       {tr("MonoMix"), 1},
                       {tr("CD唱机"), 2},
                       {tr("StereoMix"), 3},
                       {tr("线路输入"), 4},
                       {tr("默认"), 5}},
                      311, 159, 112, 20);
  标签4 = Label(box, u"标签4", tr("麦克风音量"), 7, 183, 64, 20);
  滑块条1 = Slider(box, u"滑块条1", 71, 183, 176, 20);
  标签5 = Label(box, u"标签5", VolumeCaptionText(kMonoMixVolumeCaption), 247, 183, 88, 20);
  滑块条2 = Slider(box, u"滑块条2", 335, 183, 184, 20);
  录制_按钮 = Button(box, u"录制_按钮", tr("录制"), 7, 215);
  暂停_按钮 = Button(box, u"暂停_按钮", tr("暂停"), 79, 215);
  继续_按钮 = Button(box, u"继续_按钮", tr("继续"), 151, 215);
  停止_按钮 = Button(box, u"停止_按钮", tr("停止"), 223, 215);
  暂停_按钮->setEnabled(false);
  继续_按钮->setEnabled(false);
  停止_按钮->setEnabled(false);
  位置_标签 = Place(new CompactLabel(tr("位置:"), box), u"位置_标签", 287, 215, 72, 24);
  QFont positionFont = font;
  positionFont.setPixelSize(kPositionFontPixels);
  位置_标签->setFont(positionFont);
  提示标签 = Label(box, u"提示标签", QString(), 375, 215, 136, 24);

  // Two fixed panels; the program never changes them. The second is wider
  // than the window, as designed, and shows what fits.
  状态条 = Place(new QStatusBar(this), u"状态条", 0, kStatusBarTop, kClientWidth, kStatusBarHeight);
  状态条->setSizeGripEnabled(false);
  auto panel = [this](const char16_t* name, const QString& text, int left, int width) {
    auto* label = Label(状态条, name, text, left, 2, width, kStatusBarHeight - 2);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
  };
  panel(u"作者_面板", tr("作者:") + DisplayText::Author(), 0, kAuthorPanelWidth);
  panel(u"网站_面板", tr("官方网站:") + DisplayText::kWebAddress, kAuthorPanelWidth + 2, kWebPanelWidth);
  电平表 = Place(new LevelMeter(状态条), u"电平表", kMeterLeft, 3, kClientWidth - kMeterLeft - 2, kStatusBarHeight - 4);

  // Only a pick by the user runs a combo box's handler (activated), never the
  // program's own selection; the delay box reports every change, also the
  // countdown's own.
  connect(声道_组合框, &QComboBox::activated, this, [this] { OnChannelPicked(); });
  connect(采样率_组合框, &QComboBox::activated, this, [this] { OnFormatPicked(); });
  connect(采样大小_组合框, &QComboBox::activated, this, [this] { OnFormatPicked(); });
  connect(设备_组合框, &QComboBox::activated, this, [this] { OnSourceItemPicked(); });
  connect(录制_按钮, &QPushButton::clicked, this, [this] { OnRecord(); });
  connect(暂停_按钮, &QPushButton::clicked, this, [this] { OnPause(); });
  connect(继续_按钮, &QPushButton::clicked, this, [this] { OnContinue(); });
  connect(停止_按钮, &QPushButton::clicked, this, [this] { OnStop(); });
  connect(延时_编辑框, &QLineEdit::textChanged, this, [this] { OnDelayTextChanged(); });
  // A slider action is every movement by the user, by mouse, wheel or key;
  // the release that ends a drag is none, and setting a range or position
  // from the program triggers none either. The action fires before the value
  // follows, so the handlers read sliderPosition().
  connect(滑块条1, &QSlider::actionTriggered, this, [this] { OnMicrophoneVolumeMoved(); });
  connect(滑块条2, &QSlider::actionTriggered, this, [this] { OnSourceVolumeMoved(); });
}

void RecorderWindow::StartUp() {
  // Qt's widgets always draw in the desktop's themed style: there is no
  // classic style to switch away from.
  setWindowTitle(DisplayText::StartCaption());
  曲线图控件1->SetCaptionColor(曲线图控件1->BackgroundColor());
  // With notices, so that the sliders follow changes made elsewhere.
  m_mixer = OpenMixer(&MixerChangeRelay::Callback, m_mixerChanges.Instance());
  // The chart changes only when the probe has a new block, a few times a
  // second: the waveform timer ticks then instead of polling every 10 ms.
  // The probe's thread has ended before the window's timers go.
  录音音波控件.SetNewBlockNotice([this] { 波形时钟.Wake(); });
  // A server that starts after the window is found by the retries.
  if (!OpenProbe()) m_reconnect.Start();
  m_sampleCount = 录音音波控件.GetSampleCount();
  曲线图控件1->SetPointCount(m_sampleCount);

  std::int32_t channels = 0, samplesPerSec = 0, bitsPerSample = 0;
  录音控件.GetFormat(&channels, &samplesPerSec, &bitsPerSample);
  SelectByValue(声道_组合框, channels);
  SelectByValue(采样率_组合框, samplesPerSec);
  SelectByValue(采样大小_组合框, bitsPerSample);

  设备_组合框->setCurrentIndex(static_cast<int>(RecordingSourceItem::StereoMix));
  OnSourceItemPicked();

  // What an earlier run left unsaved is offered before anything new is
  // recorded.
  const QString recovered = RecoveryOffer::OfferLeftRecordings(this, *m_recoveryQuestion, *通用对话框);
  if (!recovered.isEmpty()) ShowStatus(recovered);
}

void RecorderWindow::SetFormatFromBoxes() {
  录音控件.SetFormat(SelectedValue(声道_组合框), SelectedValue(采样率_组合框), SelectedValue(采样大小_组合框));
}

void RecorderWindow::SetFormatBoxesEnabled(bool enabled) {
  声道_组合框->setEnabled(enabled);
  采样率_组合框->setEnabled(enabled);
  采样大小_组合框->setEnabled(enabled);
}

void RecorderWindow::OnChannelPicked() {
  // Only what the source box shows follows the channels; the recording
  // source changes when the user picks one there.
  if (声道_组合框->currentIndex() == 0) 设备_组合框->setCurrentIndex(static_cast<int>(RecordingSourceItem::MonoMix));
  if (声道_组合框->currentIndex() == 1) 设备_组合框->setCurrentIndex(static_cast<int>(RecordingSourceItem::StereoMix));
  SetFormatFromBoxes();
}

void RecorderWindow::OnFormatPicked() { SetFormatFromBoxes(); }

bool RecorderWindow::StartRecordingNow() {
  // A server that came after the window, or back, before the retries found it.
  if (!录音音波控件.IsMonitorOpen() && TryReconnect()) m_reconnect.Stop();
  // The source last picked, or nothing: never another input in its place.
  if (CheckPickedSource(m_mixer, m_pickedItem) == RecordingSourceState::Missing) {
    ShowStatus(SourceMissingStatus());
    return false;
  }
  auto watch = std::make_shared<DeviceWatch>(this, [this] { OnRecordingInterrupted(); });
  bool started;
  {
    WaveInObserverScope observed(watch);
    WaveInStreamName streamName(SoundServerNames::Recording().toStdString());
    started = 录音控件.StartRecording();
  }
  if (!started) {
    ShowStatus(NotStartedStatus());
    return false;
  }
  if (m_recordingWatch) m_recordingWatch->Detach();
  m_recordingWatch = std::move(watch);
  电平表->Clear();
  if (const QString warning = DiskSpaceStatus::Warning(录音控件.GetSecondsLeftOnDisk()); !warning.isEmpty())
    ShowStatus(warning);
  if (录音音波控件.IsMonitorOpen()) {
    录音音波控件.ResumeMonitor();
    波形时钟.SetPeriod(kWaveformPeriodMs);
    时间时钟.SetPeriod(kTimePeriodMs);
  }
  return true;
}

void RecorderWindow::SetRecordingButtonsEnabled(bool enabled) {
  暂停_按钮->setEnabled(enabled);
  继续_按钮->setEnabled(enabled);
  停止_按钮->setEnabled(enabled);
}

void RecorderWindow::OnRecord() {
  // Only a positive count can run down to "0"; anything else starts at once
  // instead of counting into negative numbers with the box locked.
  if (LeadingInteger(延时_编辑框->text()) <= 0) {
    // A recording that did not start leaves the buttons as they were.
    if (!StartRecordingNow()) return;
  } else {
    if (!拖延时钟.IsRunning()) {
      m_buttonsBeforeCountdown = 停止_按钮->isEnabled();
      m_formatBoxesBeforeCountdown = 声道_组合框->isEnabled();
    }
    拖延时钟.SetPeriod(kDelayPeriodMs);
    延时_编辑框->setEnabled(false);
  }
  SetRecordingButtonsEnabled(true);
  SetFormatBoxesEnabled(false);
}

void RecorderWindow::OnDelayTick() {
  延时_编辑框->setText(QString::number(LeadingInteger(延时_编辑框->text()) - 1));
  if (延时_编辑框->text() != QLatin1String("0")) return;
  const bool started = StartRecordingNow();
  延时_编辑框->setEnabled(true);
  拖延时钟.SetPeriod(0);
  if (started) return;
  SetRecordingButtonsEnabled(m_buttonsBeforeCountdown);
  SetFormatBoxesEnabled(m_formatBoxesBeforeCountdown);
}

void RecorderWindow::OnDelayTextChanged() { 延时_标签->setText(tr("延迟%1秒进行操作").arg(延时_编辑框->text())); }

void RecorderWindow::OnPause() {
  录音控件.PauseRecording();
  波形时钟.SetPeriod(0);
  时间时钟.SetPeriod(0);
  录音音波控件.PauseMonitor();
  if (录音控件.IsRecording() && !(m_recordingWatch && m_recordingWatch->HasFailed())) ShowStatus(PausedStatus());
}

void RecorderWindow::OnContinue() {
  录音控件.ResumeRecording();
  波形时钟.SetPeriod(kWaveformPeriodMs);
  时间时钟.SetPeriod(kTimePeriodMs);
  // The waveform only runs beside a recording that does.
  if (录音控件.IsRecording() && !(m_recordingWatch && m_recordingWatch->HasFailed())) 录音音波控件.ResumeMonitor();
}

void RecorderWindow::OnStop() {
  录音控件.StopRecording();
  波形时钟.SetPeriod(0);
  时间时钟.SetPeriod(0);
  录音音波控件.PauseMonitor();
  // A recording that never started is never saved. One that was stays in
  // its file when the dialog is cancelled, and Stop offers it again.
  if (录音控件.HasRecording())
    ShowStatus(RecordingSave::ThroughDialog(*通用对话框, this, [this](const std::string& fileName) {
      return 录音控件.SaveToFile(fileName, WaveRecord::kReplaceExisting);
    }));
  SetFormatBoxesEnabled(true);
}

void RecorderWindow::StopForDiskSpace() {
  // The file keeps what it holds; Stop saves it, on the same disk by a
  // rename that needs no room.
  录音控件.StopRecording();
  波形时钟.SetPeriod(0);
  时间时钟.SetPeriod(0);
  录音音波控件.PauseMonitor();
  ShowStatus(QCoreApplication::translate("DiskSpaceStatus", DiskSpaceStatus::kStopped));
  SetFormatBoxesEnabled(true);
}

void RecorderWindow::ShowStatus(const QString& text) {
  // The label is narrow. A sentence a little too wide for it takes the
  // position label's smaller font; a file name that does not fit even so is
  // read in the tip.
  QFont font = this->font();
  if (QFontMetrics(font).horizontalAdvance(text) > 提示标签->contentsRect().width())
    font.setPixelSize(kPositionFontPixels);
  提示标签->setFont(font);
  提示标签->setText(text);
  提示标签->setToolTip(text);
}

void RecorderWindow::OnTimeTick() {
  const std::int64_t bytes = 录音控件.GetRecordedBytes();
  std::int32_t channels = 0, samplesPerSec = 0, bitsPerSample = 0;
  录音控件.GetFormat(&channels, &samplesPerSec, &bitsPerSample);
  const std::int64_t bytesPerSecond = std::int64_t{samplesPerSec} * channels * bitsPerSample / 8;
  setWindowTitle(DisplayText::RecordingCaption(bytes, bytesPerSecond));
  if (录音控件.IsStoppedForDiskSpace()) {
    StopForDiskSpace();
    return;
  }
  if (!录音控件.IsRecording()) return;
  ShowRecordingStatus();
  位置_标签->setText(DisplayText::Position(bytes));
  if (m_recordingWatch) {
    if (const std::optional<std::int32_t> peak = m_recordingWatch->TakePeak()) 电平表->ShowPeak(*peak);
    电平表->ShowClippedSamples(m_recordingWatch->ClippedSamples());
  }
}

void RecorderWindow::ShowRecordingStatus() {
  const QString diskWarning = DiskSpaceStatus::Warning(录音控件.GetSecondsLeftOnDisk());
  QString status = RecordingStatus();
  if (m_recordingWatch && m_recordingWatch->HasFailed())
    status = InterruptedStatus();
  else if (!diskWarning.isEmpty())
    // A disk running out of room matters more than audio already lost.
    status = diskWarning;
  else if (m_recordingWatch && m_recordingWatch->LostBytes() > 0)
    status = DisplayText::LostAudio(m_recordingWatch->LostBytes(), m_recordingWatch->BytesPerSecond());
  if (提示标签->text() != status) ShowStatus(status);
}

void RecorderWindow::OnRecordingInterrupted() {
  // What was captured stays for the save; the display has nothing more to
  // follow. The server may be gone: the probe goes on looking for it.
  ShowStatus(InterruptedStatus());
  波形时钟.SetPeriod(0);
  时间时钟.SetPeriod(0);
  录音音波控件.PauseMonitor();
}

bool RecorderWindow::OpenProbe() {
  if (m_probeWatch) m_probeWatch->Detach();
  m_probeWatch = std::make_shared<DeviceWatch>(this, [this] { OnProbeLost(); });
  WaveInObserverScope observed(m_probeWatch);
  WaveInStreamName streamName(SoundServerNames::Waveform().toStdString());
  return 录音音波控件.OpenMonitor();
}

void RecorderWindow::OnProbeLost() {
  // Its server went away; a reopened probe finds the next one.
  录音音波控件.CloseMonitor();
  m_reconnect.Start();
}

bool RecorderWindow::TryReconnect() {
  if (!OpenProbe()) return false;
  if (IsNoMixer(m_mixer)) m_mixer = OpenMixer(&MixerChangeRelay::Callback, m_mixerChanges.Instance());
  // The new server knows nothing of the user's pick.
  ApplySourcePick();
  if (波形时钟.IsRunning()) 录音音波控件.ResumeMonitor();
  return true;
}

void RecorderWindow::OnWaveformTick() {
  if (!录音控件.IsRecording()) return;
  const int points = std::min(m_sampleCount, 曲线图控件1->PointCount());
  std::int16_t sample = 0;
  for (int j = 0; j < points; ++j) {
    录音音波控件.GetSample(sample, j + 1);
    曲线图控件1->SetCurrentPoint(j);
    曲线图控件1->SetValue(sample);
  }
}

RecordingSourceControls RecorderWindow::SourceControls() const {
  RecordingSourceControls controls;
  controls.selectedItem = 设备_组合框->currentIndex();
  controls.volumeCaption = m_volumeCaption;
  controls.microphoneSlider = {滑块条1->minimum(), 滑块条1->maximum(), 滑块条1->sliderPosition()};
  controls.sourceSlider = {滑块条2->minimum(), 滑块条2->maximum(), 滑块条2->sliderPosition()};
  return controls;
}

void RecorderWindow::ShowSourceControls(const RecordingSourceControls& controls) {
  m_volumeCaption = controls.volumeCaption;
  标签5->setText(VolumeCaptionText(m_volumeCaption));
  for (auto [slider, values] :
       {std::pair{滑块条1, controls.microphoneSlider}, std::pair{滑块条2, controls.sourceSlider}}) {
    // The one the user holds is where the user puts it.
    if (slider->isSliderDown()) continue;
    slider->setMaximum(values.maximum);
    slider->setMinimum(values.minimum);
    slider->setValue(values.position);
  }
}

RecordingSourceState RecorderWindow::ApplySourcePick() {
  RecordingSourceControls controls = SourceControls();
  m_pickedItem = controls.selectedItem;
  const RecordingSourceState state = OnRecordingSourcePicked(m_mixer, controls);
  ShowSourceControls(controls);
  return state;
}

void RecorderWindow::OnSourceItemPicked() {
  const RecordingSourceState state = ApplySourcePick();
  if (state == RecordingSourceState::Missing)
    ShowStatus(SourceMissingStatus());
  else if (提示标签->text() == SourceMissingStatus())
    ShowStatus(QString());
}

void RecorderWindow::OnMixerChanged() {
  RecordingSourceControls controls = SourceControls();
  ::OnMixerChanged(m_mixer, controls);
  ShowSourceControls(controls);
}

void RecorderWindow::OnMicrophoneVolumeMoved() { ::OnMicrophoneSliderMoved(m_mixer, SourceControls()); }

void RecorderWindow::OnSourceVolumeMoved() { ::OnSourceSliderMoved(m_mixer, SourceControls()); }

void RecorderWindow::EndWatching() {
  for (const auto& watch : {m_recordingWatch, m_probeWatch})
    if (watch) watch->Detach();
  m_reconnect.Stop();
}

void RecorderWindow::closeEvent(QCloseEvent* event) {
  CloseMixer(m_mixer);
  EndWatching();
  录音音波控件.CloseMonitor();
  event->accept();
}
