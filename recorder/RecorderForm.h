// SPDX-License-Identifier: GPL-3.0-or-later
// RecorderForm: the Recorder window's form (窗口), as designed: every
// control at its fixed place in the group box 分组框1, the status bar 状态条
// with its two panels and the level meter 电平表, each known by its form name
// (program/FormPlace.h). It holds what the controls show and how, and how
// the keyboard and a screen reader reach them (an Alt key for every field
// and button, Tab from Record on, a name and a description for each
// control), not what the window does with them: the window connects their
// events to its handlers and decides what they show.
//
// Ownership: the controls are children of the window, which deletes them;
// the form only points at them and must not outlive the window.
// Thread: the GUI thread only.
#pragma once

#include "recorder/mixer/RecordingSourceHandlers.h"

#include <QCoreApplication>
#include <QString>

#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QWidget;
class LevelMeter;
class LineChart;

class RecorderForm {
  Q_DECLARE_TR_FUNCTIONS(RecorderForm)

 public:
  // Builds the controls into `window`, sizes and places the window and gives
  // it the form's font.
  explicit RecorderForm(QWidget& window);
  RecorderForm(const RecorderForm&) = delete;
  RecorderForm& operator=(const RecorderForm&) = delete;

  // The status label 提示标签 shows `text`, and its tip says it again. A
  // sentence a little too wide for the label takes a smaller font.
  void ShowStatus(const QString& text);
  void SetRecordingButtonsEnabled(bool enabled);  // Pause, Continue, Stop
  void SetFormatBoxesEnabled(bool enabled);       // channels, rate, size

  // The item values of the three format boxes' selected items (channels,
  // rate, size), -1 for a box without a selection.
  struct Format {
    int channels, samplesPerSec, bitsPerSample;
  };
  Format ShownFormat() const;
  // Selects in each box the item of the format's value; a box without one
  // keeps its selection.
  void ShowFormat(const Format& format);

  // The source box, 标签5's untranslated caption `volumeCaption` and the
  // sliders as the mixer logic sees them, and back; showing a slider from the
  // program runs no slider handler, and the one the user holds stays where
  // the user puts it.
  RecordingSourceControls SourceControls(const std::string& volumeCaption) const;
  void ShowSourceControls(const RecordingSourceControls& controls);

  QGroupBox* 分组框1 = nullptr;
  QLabel* 标签1 = nullptr;
  QComboBox* 声道_组合框 = nullptr;
  QLabel* 标签2 = nullptr;
  QComboBox* 采样率_组合框 = nullptr;
  QLabel* 标签3 = nullptr;
  QComboBox* 采样大小_组合框 = nullptr;
  LineChart* 曲线图控件1 = nullptr;
  QLineEdit* 延时_编辑框 = nullptr;
  QLabel* 延时_标签 = nullptr;
  QLabel* 标签6 = nullptr;
  QComboBox* 设备_组合框 = nullptr;
  QLabel* 标签4 = nullptr;
  QSlider* 滑块条1 = nullptr;
  QLabel* 标签5 = nullptr;
  QSlider* 滑块条2 = nullptr;
  QPushButton* 录制_按钮 = nullptr;
  QPushButton* 暂停_按钮 = nullptr;
  QPushButton* 继续_按钮 = nullptr;
  QPushButton* 停止_按钮 = nullptr;
  QLabel* 位置_标签 = nullptr;
  QLabel* 提示标签 = nullptr;
  QStatusBar* 状态条 = nullptr;
  LevelMeter* 电平表 = nullptr;

 private:
  // The name and the description a screen reader gives each control.
  void DescribeControls();

  QWidget& m_window;
};
