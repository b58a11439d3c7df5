// SPDX-License-Identifier: GPL-3.0-or-later
// RecorderWindow: the recorder's only window. Its form (RecorderForm.h)
// holds the controls; the window owns the recorder component 录音控件, the
// waveform (WaveformDisplay.h: the probe 录音音波控件 and its timer), the
// mixer handle and its two other window timers, and runs every handler of
// the form.
//
// Beyond the form, it watches the recording's device and the probe's
// (DeviceWatch.h): the level meter 电平表 in the status bar, the sound lost,
// a server or source that went away, which it then looks for again with a
// back-off (BackOffRetry.h), and a recording cut off by it goes on into the
// same take once it is back. While nothing records the meter shows the
// picked source's level (SourceLevelWatch.h). The window follows the
// mixer's change reports with its sliders (MixerChangeRelay.h), asks before
// a new recording or its end would leave a take unsaved
// (UnsavedTakeQuestion.h), says why a recording did not start until a start
// would succeed, and keeps its choices between runs (RecorderSettings.h).
// It tells the desktop (DesktopNotice) when a recording is cut off or stops
// for a full disk while the window is behind others.
//
// Thread: the GUI thread only; every handler runs there, one at a time. The
// components' own threads never call into the window: the timers read their
// state, the probe's thread only wakes the waveform timer, and the devices'
// failures, the peaks and the mixer's changes arrive as queued calls.
// Start-up runs in the constructor, the window-end steps in the destructor.
// The save dialog, the two questions (the recordings an earlier run left,
// asked at the end of start-up; an unsaved take) and the progress of a save
// into a compressed type are handed in, so a test can answer them.
#pragma once

#include "capture/WaveRecord.h"
#include "platform/winmm/mixer.h"
#include "program/DesktopNotice.h"
#include "recorder/BackOffRetry.h"
#include "recorder/DeviceWatch.h"
#include "recorder/ExportProgress.h"
#include "recorder/MixerChangeRelay.h"
#include "recorder/RecorderForm.h"
#include "recorder/RecorderSettings.h"
#include "recorder/RecorderSources.h"
#include "recorder/RecoveryQuestion.h"
#include "recorder/SaveFileDialog.h"
#include "recorder/SourceLevelWatch.h"
#include "recorder/StartObstacleWatch.h"
#include "recorder/UnsavedTakeQuestion.h"
#include "recorder/WaveformDisplay.h"
#include "recorder/WindowTimer.h"
#include "recorder/mixer/RecordingSourceHandlers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QShortcut>
#include <QWidget>

#include <cstdint>
#include <memory>

class RecorderWindow : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(RecorderWindow)

 public:
  explicit RecorderWindow(std::unique_ptr<SaveFileDialog> dialog = std::make_unique<QtSaveFileDialog>(),
                          std::unique_ptr<RecoveryQuestion> recoveryQuestion = std::make_unique<QtRecoveryQuestion>(),
                          std::unique_ptr<UnsavedTakeQuestion> takeQuestion = std::make_unique<QtUnsavedTakeQuestion>(),
                          std::unique_ptr<ExportProgress> exportProgress = std::make_unique<QtExportProgress>(),
                          QWidget* parent = nullptr);
  ~RecorderWindow() override;

  // The non-visual parts, for tests; the controls carry their form names as
  // object names (findChild<QPushButton*>("录制_按钮")).
  WaveRecord& Recorder() { return 录音控件; }
  WaveInForm& Probe() { return m_waveform.Probe(); }
  WindowTimer& TimeTimer() { return 时间时钟; }
  WindowTimer& WaveformTimer() { return m_waveform.Timer(); }
  WindowTimer& DelayTimer() { return 拖延时钟; }
  HMIXER MixerHandle() const { return m_mixer; }
  // Runs while the window looks for a sound server again.
  const BackOffRetry& Reconnect() const { return m_reconnect; }
  // Runs while the window waits for a start to be possible again.
  const StartObstacleWatch& StartObstacle() const { return m_startObstacle; }
  const SourceLevelWatch& LevelWatch() const { return m_levelWatch; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ConnectHandlers();
  void StartUp();

  void OnChannelPicked();
  void OnFormatPicked();
  void OnRecord();
  void OnPause();
  void OnContinue();
  // Space while a recording runs: Pause, or Continue when it is paused.
  void OnPauseKey();
  void OnStop();
  void OnDelayTextChanged();
  void OnDelayTick();
  void OnTimeTick();
  void OnSourceItemPicked();

  // False when the recording did not start; the status says why.
  [[nodiscard]] bool StartRecordingNow();
  // Before a new recording or the end: true when no take with sound is left
  // unsaved, because there was none or the user saved or discarded it.
  [[nodiscard]] bool SettleUnsavedTake();
  // Stop's save of the take through the dialog; true once it is saved.
  bool SaveTake();
  // The take stops and the display with it; nothing goes on with it.
  void StopTake();
  void OnRecordingInterrupted();
  // A try of m_reconnect: true once a server answers again (and a take it
  // cut off goes on).
  [[nodiscard]] bool TryReconnect();
  // The take cut off goes on on a device opened again; true when it does.
  [[nodiscard]] bool ContinueTake();
  // No device failure and no retry reaches the window after it.
  void EndWatching();
  void ShowRecordingStatus();
  // The waveform and the elapsed time follow the recording, or stop, and the
  // probe with them (with `probe` false only the timers run).
  void RunDisplay(bool probe = true);
  void StopDisplay();
  // The running recording's device failed.
  bool IsInterrupted() const;
  // The disk left no room: the recording stops as Stop does, without the
  // dialog.
  void StopForDiskSpace();
  void SetFormatFromBoxes();

  WaveRecord 录音控件;
  WindowTimer 时间时钟;
  WindowTimer 拖延时钟;
  std::unique_ptr<SaveFileDialog> 通用对话框;
  std::unique_ptr<RecoveryQuestion> m_recoveryQuestion;
  std::unique_ptr<UnsavedTakeQuestion> m_takeQuestion;
  std::unique_ptr<ExportProgress> m_exportProgress;
  RecorderSettings m_settings;

  HMIXER m_mixer = nullptr;
  // Of the recording last started; detached when replaced and at the end.
  std::shared_ptr<DeviceWatch> m_recordingWatch;
  // Tells the desktop of a recording cut off or stopped for a full disk
  // while the window is behind others.
  DesktopNotice m_notice;
  MixerChangeRelay m_mixerChanges;
  BackOffRetry m_reconnect;
  // Space, from a recording's start to its stop; elsewhere Space presses
  // the button that has the focus. Owned by the window.
  QShortcut* m_pauseKey = nullptr;
  bool m_paused = false;
  // What a countdown changed, for a recording that then fails to start.
  bool m_buttonsBeforeCountdown = false;
  bool m_formatBoxesBeforeCountdown = true;
  // The take: when it started (its proposed name), whether its device failed
  // and it waits to go on (paused or not, m_paused), and the sound lost on
  // its devices before the last.
  QDateTime m_takeStartedAt;
  bool m_takeCutOff = false;
  std::uint64_t m_lostBefore = 0;

  RecorderForm m_form;
  WaveformDisplay m_waveform{this, *m_form.曲线图控件1, [this] { return 录音控件.IsRecording(); },
                             [this] { m_reconnect.Start(); }};
  RecorderSources m_sources{m_form, m_mixer, m_settings};
  SourceLevelWatch m_levelWatch{*m_form.电平表};
  StartObstacleWatch m_startObstacle{m_form, [this] {
                                       return m_sources.IsPickedSourceMissing()
                                                  ? WaveRecord::StartFailure::sourceMissing
                                                  : 录音控件.FindStartObstacle();
                                     }};
};
