// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CConverterForm.h"

#include "converter/BatchTexts.h"
#include "converter/CBatchPlan.h"
#include "converter/CJobListModel.h"
#include "converter/CWindowTracker.h"
#include "program/FormPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {

// The client area that holds the designed 594 x 472 outer window.
constexpr int kClientWidth = 588;
constexpr int kClientHeight = 440;
// The job list below the settings group, ending where it was designed to.
constexpr int kListTop = 174;
constexpr int kListHeight = 224;

// The columns' designed widths, the reason's last. The state column is made
// as wide as its widest text needs. The path column gives up what the
// designed five need to show whole, down to what is left of the list, and
// takes what a wider list adds once the reason shows too.
constexpr int kColumnWidths[CJobListModel::kColumnCount] = {50, 150, 250, 100, 50, 120};
constexpr int kCellPadding = 12;  // the text's margins in a cell, both sides
// What the path column keeps however narrow the list: its start, "…" and
// the file name's end.
constexpr int kMinimumPathWidth = 60;

}  // namespace

CConverterForm::CConverterForm(QWidget& window, QAbstractItemModel& jobs) {
  window.setWindowTitle(tr("Quillmoor论坛音频批量转换压缩工具"));
  // It opens at its designed size and place and can grow, never shrink.
  window.setMinimumSize(kClientWidth, kClientHeight);
  window.resize(kClientWidth, kClientHeight);
  window.move(50, 50);

  // One row taller than designed, for the ReplayGain row below the
  // extension's; the status line and the job list move down by that row.
  程序配置_分组框 = Place(new QGroupBox(&window), u"程序配置_分组框", 2, 0, 585, 168);
  QWidget* box = 程序配置_分组框;

  // Labels and buttons are as wide as their Chinese texts need with the
  // "(&U)" of their keys; the controls beside them give up the room.
  auto* sourceLabel = Place(new QLabel(tr("选择源文件目录(&U):"), box), u"源文件标签", 6, 16, 112, 24);
  源文件编辑框 = Place(new QLineEdit(box), u"源文件编辑框", 118, 16, 408, 24);
  源文件按钮 = Place(new QPushButton(QStringLiteral("::"), box), u"源文件按钮", 534, 16, 40, 24);

  auto* outputLabel = Place(new QLabel(tr("选择输出目录(&O):"), box), u"目标文件标签", 8, 40, 104, 24);
  输出目录编辑框 = Place(new QLineEdit(box), u"输出目录编辑框", 118, 40, 408, 24);
  输出目录按钮 = Place(new QPushButton(QStringLiteral("::"), box), u"输出目录按钮", 534, 40, 40, 24);

  auto* formatLabel = Place(new QLabel(tr("选择解码器参数(&M):"), box), u"解码参数标签", 8, 64, 110, 24);
  // Narrower than designed, to leave its row to the file type, whose
  // settings it lists; its longest item still shows whole.
  解码器组合框 = Place(new QComboBox(box), u"解码器组合框", 118, 64, 232, 24);
  解码器组合框->setEditable(true);
  // Only an item counts; typed text must never become one.
  解码器组合框->setInsertPolicy(QComboBox::NoInsert);
  auto* typeLabel = Place(new QLabel(tr("文件类型(&Y):"), box), u"文件类型_标签", 356, 64, 96, 24);
  文件类型_组合框 = Place(new QComboBox(box), u"文件类型_组合框", 456, 64, 118, 24);

  auto* extensionLabel = Place(new QLabel(tr("转换为(&E):"), box), u"当前解码器标签", 8, 88, 104, 24);
  // Narrower than designed, to leave its row to the two options of the
  // targets; its longest item still shows whole.
  声道组合框 = Place(new QComboBox(box), u"声道组合框", 118, 88, 108, 24);
  声道组合框->addItems({QStringLiteral(".mp3"), QStringLiteral(".wmv"), QStringLiteral(".wma"), QStringLiteral(".wav"),
                        QStringLiteral(".mid"), QStringLiteral(".asf"), QStringLiteral(".avi"),
                        QStringLiteral(".mpeg")});
  // A target needs an extension for a player to open it.
  声道组合框->setCurrentIndex(0);
  保留目录结构_复选框 = Place(new QCheckBox(tr("保留目录结构(&K)"), box), u"保留目录结构_复选框", 234, 88, 116, 24);
  auto* existingLabel = Place(new QLabel(tr("已存在的文件(&X):"), box), u"已存在文件_标签", 356, 88, 96, 24);
  已存在文件_组合框 = Place(new QComboBox(box), u"已存在文件_组合框", 456, 88, 118, 24);
  // In the order of CExistingTargets.
  已存在文件_组合框->addItems({tr("覆盖"), tr("跳过"), tr("另存为新名")});
  已存在文件_组合框->setCurrentIndex(static_cast<int>(CExistingTargets::kOverwrite));

  回放增益_复选框 = Place(new QCheckBox(tr("回放增益(&G)"), box), u"回放增益_复选框", 8, 112, 104, 24);
  回放增益_组合框 = Place(new QComboBox(box), u"回放增益_组合框", 118, 112, 108, 24);
  // In the order of CReplayGain, less kOff, which the check box is.
  回放增益_组合框->addItems({tr("按音轨"), tr("按专辑")});
  回放增益_组合框->setCurrentIndex(0);
  回放增益_组合框->setEnabled(false);

  提示标签 = Place(new QLabel(box), u"提示标签", 8, 136, 566, 24);

  超级列表框 = Place(new QTableView(&window), u"超级列表框", 2, kListTop, 580, kListHeight);
  StyleJobList(jobs);

  进度条 = Place(new QProgressBar(&window), u"进度条", 2, 408, 426, 24);
  进度条->setRange(0, CWindowTracker::kProgressSteps);
  进度条->setValue(0);
  进度条->hide();
  停止按钮 = Place(new QPushButton(tr("停止(&T)"), &window), u"停止按钮", 434, 408, 56, 24);
  停止按钮->hide();
  确定按钮 = Place(new QPushButton(tr("开始转换(&S)"), &window), u"确定按钮", 496, 408, 80, 24);

  sourceLabel->setBuddy(源文件编辑框);
  outputLabel->setBuddy(输出目录编辑框);
  formatLabel->setBuddy(解码器组合框);
  typeLabel->setBuddy(文件类型_组合框);
  extensionLabel->setBuddy(声道组合框);
  existingLabel->setBuddy(已存在文件_组合框);
  // The two "::" buttons have no letter to show; their keys are in their
  // tips.
  源文件按钮->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
  输出目录按钮->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
  DescribeControls();
  // Top to bottom, then the list, then the buttons under it; the arrow keys
  // move inside the list, Tab leaves it.
  SetTabOrder({源文件编辑框, 源文件按钮, 输出目录编辑框, 输出目录按钮, 解码器组合框, 文件类型_组合框, 声道组合框,
               保留目录结构_复选框, 已存在文件_组合框, 回放增益_复选框, 回放增益_组合框, 超级列表框, 停止按钮,
               确定按钮});
  LayOutForSize(window.size());
}

void CConverterForm::DescribeControls() {
  const auto withKey = [](const QString& text, const QPushButton* button) {
    return tr("%1 (%2)").arg(text, button->shortcut().toString(QKeySequence::NativeText));
  };
  Describe(源文件编辑框, tr("源文件目录"), tr("要转换的文件夹或文件，按回车键列出其中的文件"));
  Describe(源文件按钮, tr("选择源文件目录"), withKey(tr("打开文件夹对话框，选择要转换的文件夹或文件"), 源文件按钮));
  源文件按钮->setToolTip(withKey(tr("选择源文件目录"), 源文件按钮));
  Describe(输出目录编辑框, tr("输出目录"), tr("转换后的文件保存到这个文件夹"));
  Describe(输出目录按钮, tr("选择输出目录"), withKey(tr("打开文件夹对话框，选择输出目录"), 输出目录按钮));
  输出目录按钮->setToolTip(withKey(tr("选择输出目录"), 输出目录按钮));
  Describe(解码器组合框, tr("输出格式"), tr("所选文件类型的设置：比特率、质量或压缩级别"));
  Describe(文件类型_组合框, tr("文件类型"), tr("转换后文件的类型，它的扩展名随之改变"));
  Describe(声道组合框, tr("扩展名"), tr("转换后文件的扩展名"));
  Describe(保留目录结构_复选框, tr("保留目录结构"), tr("在输出目录下保留源文件夹的子目录"));
  Describe(已存在文件_组合框, tr("已存在的文件"), tr("目标文件已存在时：覆盖、跳过或另存为新名"));
  Describe(回放增益_复选框, tr("回放增益"), tr("在转换后的文件中写入回放增益，使各文件播放时一样响"));
  Describe(回放增益_组合框, tr("回放增益方式"),
           tr("按音轨：每个文件自己的增益；按专辑：另加同一文件夹中所有文件合起来的增益"));
  Describe(超级列表框, tr("文件列表"), tr("找到的每个文件及其状态；方向键在列表中移动，Tab 键离开列表"));
  Describe(停止按钮, tr("停止"), tr("立即停止所有正在进行的转换"));
  Describe(确定按钮, tr("开始转换"), tr("转换列表中的所有文件"));
}

void CConverterForm::StyleJobList(QAbstractItemModel& jobs) {
  超级列表框->setModel(&jobs);
  超级列表框->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  超级列表框->setSelectionMode(QAbstractItemView::SingleSelection);
  超级列表框->setSelectionBehavior(QAbstractItemView::SelectRows);
  超级列表框->setEditTriggers(QAbstractItemView::NoEditTriggers);
  超级列表框->setTabKeyNavigation(false);
  超级列表框->setShowGrid(true);
  超级列表框->setSortingEnabled(false);
  超级列表框->setWordWrap(false);
  // A path keeps its start and its file name; the tooltip has it whole.
  超级列表框->setTextElideMode(Qt::ElideMiddle);
  超级列表框->setIconSize(QSize(16, 16));
  超级列表框->verticalHeader()->hide();
  超级列表框->verticalHeader()->setDefaultSectionSize(18);
  超级列表框->horizontalHeader()->setSectionsClickable(false);
  超级列表框->horizontalHeader()->setHighlightSections(false);
  超级列表框->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  超级列表框->horizontalHeader()->setStretchLastSection(false);
  for (int column = 0; column < CJobListModel::kColumnCount; ++column)
    超级列表框->setColumnWidth(column, kColumnWidths[column]);
  const int stateWidth =
      超级列表框->fontMetrics().horizontalAdvance(JobStateText(CJobState::kConverting, 100)) + kCellPadding;
  超级列表框->setColumnWidth(CJobListModel::kState, std::max(kColumnWidths[CJobListModel::kState], stateWidth));
  QPalette palette = 超级列表框->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  // The selection shows only while the list has the focus.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  超级列表框->setPalette(palette);
}

void CConverterForm::LayOutForSize(const QSize& size) {
  const int wider = std::max(size.width() - kClientWidth, 0);
  const int taller = std::max(size.height() - kClientHeight, 0);
  超级列表框->setGeometry(2, kListTop, 580 + wider, kListHeight + taller);
  进度条->setGeometry(2, 408 + taller, 426 + wider, 24);
  停止按钮->setGeometry(434 + wider, 408 + taller, 56, 24);
  确定按钮->setGeometry(496 + wider, 408 + taller, 80, 24);

  // Room for the columns inside the frame, with the vertical scroll bar's
  // place kept whether it shows or not, so that the columns do not jump
  // when it comes.
  const int room = 超级列表框->width() - 2 * 超级列表框->frameWidth() -
                   超级列表框->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, 超级列表框);
  int designedOthers = 0;
  for (int column = 0; column < CJobListModel::kReason; ++column)
    if (column != CJobListModel::kPath) designedOthers += 超级列表框->columnWidth(column);
  const int pathRoom = room - designedOthers;
  const int reasonWidth = 超级列表框->columnWidth(CJobListModel::kReason);
  // The reason, a later column, starts beyond the right edge while the
  // list is too narrow for the path at its designed width and the reason.
  超级列表框->setColumnWidth(
      CJobListModel::kPath,
      std::max({pathRoom - reasonWidth, std::min(pathRoom, kColumnWidths[CJobListModel::kPath]), kMinimumPathWidth}));
}
