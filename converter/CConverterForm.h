// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window's form: its caption, its designed size and place,
// and every control at its designed place under its form name (Place,
// program/FormPlace.h), with the texts and items it starts with; and how
// the job list, the bar and the buttons follow the window's size; and how
// the keyboard and a screen reader reach them: a key for every field and
// button (Alt and the letter its label underlines), Tab from top to bottom
// and out of the list, and a name and a description for each control. No
// behaviour: the window connects the controls and fills what comes from the
// engine and the settings.
//
// GUI thread. The controls are children of the window, which owns them; the
// form only points at them and must not outlive the window.
#pragma once

#include <QCoreApplication>
#include <QSize>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QWidget;

class CConverterForm {
  Q_DECLARE_TR_FUNCTIONS(CConverterForm)

 public:
  // Builds the form in `window`; the job list shows `jobs` (CJobListModel's
  // columns).
  CConverterForm(QWidget& window, QAbstractItemModel& jobs);
  CConverterForm(const CConverterForm&) = delete;
  CConverterForm& operator=(const CConverterForm&) = delete;

  // Places the job list, the progress bar and the buttons for the window's
  // size: the list takes whatever the window grows by, and the buttons keep
  // to the bottom right corner. The list's first five columns show whole
  // (the path's elided in the middle), the path column taking what a wider
  // list adds once the reason after them shows too.
  void LayOutForSize(const QSize& size);

  // The controls under their form names, which are also their object names
  // (findChild<QPushButton*>("确定按钮")).
  QGroupBox* 程序配置_分组框 = nullptr;  // the settings group
  QLineEdit* 源文件编辑框 = nullptr;     // source folder or file
  QPushButton* 源文件按钮 = nullptr;
  QLineEdit* 输出目录编辑框 = nullptr;  // output folder
  QPushButton* 输出目录按钮 = nullptr;
  QComboBox* 解码器组合框 = nullptr;         // the file type's settings
  QComboBox* 文件类型_组合框 = nullptr;      // the output's file type
  QComboBox* 声道组合框 = nullptr;           // the target extension
  QCheckBox* 保留目录结构_复选框 = nullptr;  // keep the source's folder tree
  QComboBox* 已存在文件_组合框 = nullptr;    // what to do with an existing target
  QCheckBox* 回放增益_复选框 = nullptr;      // write ReplayGain
  QComboBox* 回放增益_组合框 = nullptr;      // per track or per album
  QLabel* 提示标签 = nullptr;                // the status line
  QTableView* 超级列表框 = nullptr;          // the job list
  QProgressBar* 进度条 = nullptr;            // the batch's progress, hidden until the first batch
  QPushButton* 停止按钮 = nullptr;           // stop, hidden until a batch runs
  QPushButton* 确定按钮 = nullptr;           // start

 private:
  void StyleJobList(QAbstractItemModel& jobs);
  // The name and the description a screen reader gives each control.
  void DescribeControls();
};
