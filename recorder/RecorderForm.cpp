// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecorderForm.h"

#include "program/FormPlace.h"
#include "recorder/CompactLabel.h"
#include "recorder/DisplayText.h"
#include "recorder/LevelMeter.h"
#include "recorder/LineChart.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

#include <initializer_list>
#include <utility>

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

// 标签5's caption as shown, with its key; the handlers know it by its
// untranslated text. An English caption marks its key in the word, a
// Chinese one is followed by it.
QString VolumeCaptionText(const std::string& caption) {
  const QString text = QCoreApplication::translate("RecordingSourceHandlers", caption.c_str());
  return text.contains(QLatin1Char('&')) ? text : text + QStringLiteral("(&V)");
}

// A text as a screen reader says it: without the mark of its key.
QString WithoutKey(const QString& text) {
  QString spoken = text;
  spoken.remove(QStringLiteral("(&V)"));
  return spoken.remove(QLatin1Char('&'));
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

RecorderForm::RecorderForm(QWidget& window) : m_window(window) {
  window.setObjectName(QStringLiteral("窗口"));
  // The texts are Chinese or English: a CJK face first, for Latin text too,
  // so both scripts share one set of metrics; the platform's font when none is there.
  QFont font = window.font();
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                    QStringLiteral("WenQuanYi Micro Hei"), font.family()});
  font.setPixelSize(kFontPixels);
  window.setFont(font);
  window.move(50, 50);
  window.setFixedSize(kClientWidth, kStatusBarTop + kStatusBarHeight);

  分组框1 = Place(new QGroupBox(&window), u"分组框1", 1, 1, 524, 247);
  QWidget* box = 分组框1;
  // The labels are as wide as their Chinese texts need with the "(&H)" of
  // their keys; the boxes and sliders beside them give up the room.
  标签1 = Label(box, u"标签1", tr("线路数(&H):"), 7, 15, 60, 24);
  声道_组合框 = Combo(box, u"声道_组合框", {{tr("单声道"), 1}, {tr("立体声双声道"), 2}}, 67, 15, 104, 20);
  标签2 = Label(box, u"标签2", tr("采样率(&A):"), 175, 15, 60, 24);
  采样率_组合框 = Combo(box, u"采样率_组合框",
                        {{tr("8000HZ"), 8000},
                         {tr("11025HZ"), 11025},
                         {tr("22050HZ"), 22050},
                         {tr("44100HZ"), 44100},
                         {tr("48000HZ"), 48000}},
                        235, 15, 100, 20);
  标签3 = Label(box, u"标签3", tr("采样大小(&B):"), 339, 15, 72, 24);
  采样大小_组合框 =
      Combo(box, u"采样大小_组合框", {{QStringLiteral("8"), 8}, {QStringLiteral("16"), 16}}, 411, 15, 100, 20);
  曲线图控件1 = Place(new LineChart(box), u"曲线图控件1", 8, 47, 503, 104);
  延时_编辑框 = Place(new QLineEdit(box), u"延时_编辑框", 7, 159, 56, 20);
  延时_标签 = Label(box, u"延时_标签", tr("延迟*/秒进行操作(&T)"), 71, 159, 128, 20);
  标签6 = Label(box, u"标签6", tr("打开录制设备(&F)"), 207, 159, 100, 20);
  设备_组合框 = Combo(box, u"设备_组合框",
                      {{tr("麦克风"), 0},
                       {tr("MonoMix"), 1},
                       {tr("CD唱机"), 2},
                       {tr("StereoMix"), 3},
                       {tr("线路输入"), 4},
                       {tr("默认"), 5}},
                      311, 159, 112, 20);
  标签4 = Label(box, u"标签4", tr("麦克风音量(&M)"), 7, 183, 80, 20);
  滑块条1 = Slider(box, u"滑块条1", 87, 183, 160, 20);
  标签5 = Label(box, u"标签5", VolumeCaptionText(kMonoMixVolumeCaption), 247, 183, 104, 20);
  滑块条2 = Slider(box, u"滑块条2", 351, 183, 168, 20);
  录制_按钮 = Button(box, u"录制_按钮", tr("录制(&R)"), 7, 215);
  暂停_按钮 = Button(box, u"暂停_按钮", tr("暂停(&P)"), 79, 215);
  继续_按钮 = Button(box, u"继续_按钮", tr("继续(&C)"), 151, 215);
  停止_按钮 = Button(box, u"停止_按钮", tr("停止(&S)"), 223, 215);
  SetRecordingButtonsEnabled(false);
  位置_标签 = Place(new CompactLabel(tr("位置:"), box), u"位置_标签", 287, 215, 72, 24);
  QFont positionFont = font;
  positionFont.setPixelSize(kPositionFontPixels);
  位置_标签->setFont(positionFont);
  提示标签 = Label(box, u"提示标签", QString(), 375, 215, 136, 24);

  标签1->setBuddy(声道_组合框);
  标签2->setBuddy(采样率_组合框);
  标签3->setBuddy(采样大小_组合框);
  延时_标签->setBuddy(延时_编辑框);
  标签6->setBuddy(设备_组合框);
  标签4->setBuddy(滑块条1);
  标签5->setBuddy(滑块条2);
  DescribeControls();
  // Record first, where the focus starts, and its three companions; then
  // the settings from top to bottom.
  SetTabOrder({录制_按钮, 暂停_按钮, 继续_按钮, 停止_按钮, 声道_组合框, 采样率_组合框, 采样大小_组合框, 延时_编辑框,
               设备_组合框, 滑块条1, 滑块条2});
  录制_按钮->setFocus();

  // Two fixed panels; the program never changes them. The second is wider
  // than the window, as designed, and shows what fits.
  状态条 = Place(new QStatusBar(&window), u"状态条", 0, kStatusBarTop, kClientWidth, kStatusBarHeight);
  状态条->setSizeGripEnabled(false);
  auto panel = [this](const char16_t* name, const QString& text, int left, int width) {
    auto* label = Label(状态条, name, text, left, 2, width, kStatusBarHeight - 2);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
  };
  panel(u"作者_面板", tr("作者:") + DisplayText::Author(), 0, kAuthorPanelWidth);
  panel(u"网站_面板", tr("官方网站:") + DisplayText::kWebAddress, kAuthorPanelWidth + 2, kWebPanelWidth);
  电平表 = Place(new LevelMeter(状态条), u"电平表", kMeterLeft, 3, kClientWidth - kMeterLeft - 2, kStatusBarHeight - 4);
}

void RecorderForm::DescribeControls() {
  Describe(声道_组合框, tr("声道"), tr("单声道或立体声；录音时不能更改"));
  Describe(采样率_组合框, tr("采样率"), tr("每秒的采样数；录音时不能更改"));
  Describe(采样大小_组合框, tr("采样大小"), tr("每个采样的位数，8 或 16；录音时不能更改"));
  Describe(延时_编辑框, tr("延迟秒数"), tr("录制前倒计时的秒数；留空则立即开始"));
  Describe(设备_组合框, tr("录音源"), tr("录制哪个输入：麦克风、混音、CD、线路输入或默认输入"));
  Describe(滑块条1, tr("麦克风音量"), tr("麦克风的音量"));
  Describe(滑块条2, WithoutKey(标签5->text()), tr("所选录音源的音量"));
  Describe(录制_按钮, tr("录制"), tr("开始新的录音；设了延迟时先倒计时"));
  Describe(暂停_按钮, tr("暂停"), tr("暂停录音；录音时按空格键暂停和继续"));
  Describe(继续_按钮, tr("继续录音"), tr("继续已暂停的录音"));
  Describe(停止_按钮, tr("停止"), tr("停止录音并询问保存位置"));
}

void RecorderForm::ShowStatus(const QString& text) {
  // The label is narrow. A sentence a little too wide for it takes the
  // position label's smaller font; a file name that does not fit even so is
  // read in the tip.
  QFont font = m_window.font();
  if (QFontMetrics(font).horizontalAdvance(text) > 提示标签->contentsRect().width())
    font.setPixelSize(kPositionFontPixels);
  提示标签->setFont(font);
  提示标签->setText(text);
  提示标签->setToolTip(text);
}

void RecorderForm::SetRecordingButtonsEnabled(bool enabled) {
  暂停_按钮->setEnabled(enabled);
  继续_按钮->setEnabled(enabled);
  停止_按钮->setEnabled(enabled);
}

void RecorderForm::SetFormatBoxesEnabled(bool enabled) {
  声道_组合框->setEnabled(enabled);
  采样率_组合框->setEnabled(enabled);
  采样大小_组合框->setEnabled(enabled);
}

RecorderForm::Format RecorderForm::ShownFormat() const {
  auto selected = [](const QComboBox* box) { return box->currentIndex() < 0 ? -1 : box->currentData().toInt(); };
  return {selected(声道_组合框), selected(采样率_组合框), selected(采样大小_组合框)};
}

void RecorderForm::ShowFormat(const Format& format) {
  auto select = [](QComboBox* box, int value) {
    if (const int index = box->findData(value); index >= 0) box->setCurrentIndex(index);
  };
  select(声道_组合框, format.channels);
  select(采样率_组合框, format.samplesPerSec);
  select(采样大小_组合框, format.bitsPerSample);
}

RecordingSourceControls RecorderForm::SourceControls(const std::string& volumeCaption) const {
  RecordingSourceControls controls;
  controls.selectedItem = 设备_组合框->currentIndex();
  controls.volumeCaption = volumeCaption;
  controls.microphoneSlider = {滑块条1->minimum(), 滑块条1->maximum(), 滑块条1->sliderPosition()};
  controls.sourceSlider = {滑块条2->minimum(), 滑块条2->maximum(), 滑块条2->sliderPosition()};
  return controls;
}

void RecorderForm::ShowSourceControls(const RecordingSourceControls& controls) {
  标签5->setText(VolumeCaptionText(controls.volumeCaption));
  滑块条2->setAccessibleName(WithoutKey(标签5->text()));
  for (auto [slider, values] :
       {std::pair{滑块条1, controls.microphoneSlider}, std::pair{滑块条2, controls.sourceSlider}}) {
    if (slider->isSliderDown()) continue;
    slider->setMaximum(values.maximum);
    slider->setMinimum(values.minimum);
    slider->setValue(values.position);
  }
}
