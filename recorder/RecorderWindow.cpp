// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecorderWindow.h"

#include "platform/winmm/WaveInObserver.h"
#include "platform/winmm/WaveInStreamName.h"
#include "recorder/DiskSpaceStatus.h"
#include "recorder/DisplayText.h"
#include "recorder/LevelMeter.h"
#include "recorder/LineChart.h"
#include "recorder/RecordingSave.h"
#include "recorder/RecoveryOffer.h"
#include "recorder/SoundServerNames.h"
#include "recorder/StartFailureStatus.h"
#include "recorder/TakeSaving.h"
#include "recorder/mixer/MixerRoutines.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

constexpr int kTimePeriodMs = 100;
constexpr int kDelayPeriodMs = 1000;

using DisplayText::Status;
using DisplayText::StatusText;

}  // namespace

RecorderWindow::RecorderWindow(std::unique_ptr<SaveFileDialog> dialog,
                               std::unique_ptr<RecoveryQuestion> recoveryQuestion,
                               std::unique_ptr<UnsavedTakeQuestion> takeQuestion,
                               std::unique_ptr<ExportProgress> exportProgress, QWidget* parent)
    : QWidget(parent),
      时间时钟([this] { OnTimeTick(); }),
      拖延时钟([this] { OnDelayTick(); }),
      通用对话框(std::move(dialog)),
      m_recoveryQuestion(std::move(recoveryQuestion)),
      m_takeQuestion(std::move(takeQuestion)),
      m_exportProgress(std::move(exportProgress)),
      m_settings(RecorderSettings::Load()),
      m_notice(*this,
               {tr("录音机"), QStringLiteral("audiotools-recorder"), QStringLiteral("recorder"), tr("显示窗口")}),
      m_mixerChanges(this, [this] { m_sources.FollowMixer(); }),
      m_reconnect([this] { return TryReconnect(); }),
      m_form(*this) {
  ConnectHandlers();
  StartUp();
}

RecorderWindow::~RecorderWindow() {
  // Window end: both closes do nothing when the close request already ran.
  // A take not saved stays in the recovery folder. After CloseMixer no mixer
  // change arrives, after Detach no device failure.
  m_settings.Save();
  CloseMixer(m_mixer);
  EndWatching();
  m_waveform.Close();
  QCoreApplication::quit();
}

void RecorderWindow::ConnectHandlers() {
  // Only a pick by the user runs a combo box's handler (activated), never the
  // program's own selection; the delay box reports every change, also the
  // countdown's own, and only the user's edits are the delay to remember.
  connect(m_form.声道_组合框, &QComboBox::activated, this, [this] { OnChannelPicked(); });
  connect(m_form.采样率_组合框, &QComboBox::activated, this, [this] { OnFormatPicked(); });
  connect(m_form.采样大小_组合框, &QComboBox::activated, this, [this] { OnFormatPicked(); });
  connect(m_form.设备_组合框, &QComboBox::activated, this, [this] { OnSourceItemPicked(); });
  connect(m_form.录制_按钮, &QPushButton::clicked, this, [this] { OnRecord(); });
  connect(m_form.暂停_按钮, &QPushButton::clicked, this, [this] { OnPause(); });
  connect(m_form.继续_按钮, &QPushButton::clicked, this, [this] { OnContinue(); });
  connect(m_form.停止_按钮, &QPushButton::clicked, this, [this] { OnStop(); });
  m_pauseKey = new QShortcut(QKeySequence(Qt::Key_Space), this);
  m_pauseKey->setEnabled(false);
  connect(m_pauseKey, &QShortcut::activated, this, [this] { OnPauseKey(); });
  connect(m_form.延时_编辑框, &QLineEdit::textChanged, this, [this] { OnDelayTextChanged(); });
  connect(m_form.延时_编辑框, &QLineEdit::textEdited, this, [this](const QString& text) { m_settings.delay = text; });
  // A slider action is every movement by the user, by mouse, wheel or key;
  // the release that ends a drag is none, and setting a range or position
  // from the program triggers none either. The action fires before the value
  // follows, so the handlers read sliderPosition().
  connect(m_form.滑块条1, &QSlider::actionTriggered, this, [this] { m_sources.OnMicrophoneSliderMoved(); });
  connect(m_form.滑块条2, &QSlider::actionTriggered, this, [this] { m_sources.OnSourceSliderMoved(); });
}

void RecorderWindow::StartUp() {
  // Qt's widgets always draw in the desktop's themed style: there is no
  // classic style to switch away from.
  setWindowTitle(DisplayText::StartCaption());
  m_form.曲线图控件1->SetCaptionColor(m_form.曲线图控件1->BackgroundColor());
  // With notices, so that the sliders follow changes made elsewhere.
  m_mixer = OpenMixer(&MixerChangeRelay::Callback, m_mixerChanges.Instance());
  // The source last picked (the stereo mix the first time) is picked before
  // the probe opens, which records from it.
  m_form.设备_组合框->setCurrentIndex(m_settings.sourceItem);
  const RecordingSourceState picked = m_sources.ApplyPick();
  // A server that starts after the window is found by the retries.
  if (!m_waveform.Open()) m_reconnect.Start();
  m_levelWatch.Start();

  // A kept format the recorder does not take leaves its own, shown below.
  static_cast<void>(录音控件.SetFormat(m_settings.channels, m_settings.samplesPerSec, m_settings.bitsPerSample));
  RecorderForm::Format format{};
  录音控件.GetFormat(&format.channels, &format.samplesPerSec, &format.bitsPerSample);
  m_form.ShowFormat(format);
  m_form.延时_编辑框->setText(m_settings.delay);
  m_sources.ShowState(picked);

  // What an earlier run left unsaved is offered before anything new is
  // recorded.
  const QString recovered =
      RecoveryOffer::OfferLeftRecordings(this, *m_recoveryQuestion, *通用对话框, m_settings, *m_exportProgress);
  if (!recovered.isEmpty()) m_form.ShowStatus(recovered);
}

void RecorderWindow::SetFormatFromBoxes() {
  const RecorderForm::Format format = m_form.ShownFormat();
  if (录音控件.SetFormat(format.channels, format.samplesPerSec, format.bitsPerSample))
    录音控件.GetFormat(&m_settings.channels, &m_settings.samplesPerSec, &m_settings.bitsPerSample);
}

void RecorderWindow::OnChannelPicked() {
  // Only what the source box shows follows the channels; the recording
  // source changes when the user picks one there.
  const int channelItem = m_form.声道_组合框->currentIndex();
  if (channelItem == 0) m_form.设备_组合框->setCurrentIndex(static_cast<int>(RecordingSourceItem::MonoMix));
  if (channelItem == 1) m_form.设备_组合框->setCurrentIndex(static_cast<int>(RecordingSourceItem::StereoMix));
  SetFormatFromBoxes();
}

void RecorderWindow::OnFormatPicked() { SetFormatFromBoxes(); }

bool RecorderWindow::StartRecordingNow() {
  // A server that came after the window, or back, before the retries found it.
  if (!m_waveform.IsOpen() && TryReconnect()) m_reconnect.Stop();
  // The waveform shows the source picked while the last recording ran.
  m_waveform.CatchUpWithPick();
  // The source last picked, or nothing: never another input in its place.
  WaveRecord::StartFailure failure = WaveRecord::StartFailure::sourceMissing;
  bool started = !m_sources.IsPickedSourceMissing();
  auto watch = std::make_shared<DeviceWatch>(this, [this] { OnRecordingInterrupted(); });
  if (started) {
    // The meter shows the recording's own level from now on.
    m_levelWatch.Stop();
    WaveInObserverScope observed(watch);
    WaveInStreamName streamName(SoundServerNames::Recording().toStdString());
    started = 录音控件.StartRecording();
    failure = 录音控件.GetStartFailure();
  }
  if (!started) {
    m_startObstacle.Failed(failure);
    if (!m_levelWatch.IsRunning()) m_levelWatch.Start();
    return false;
  }
  m_startObstacle.Stop();
  if (m_recordingWatch) m_recordingWatch->Detach();
  m_recordingWatch = std::move(watch);
  m_takeStartedAt = QDateTime::currentDateTime();
  m_takeCutOff = false;
  m_paused = false;
  m_lostBefore = 0;
  m_pauseKey->setEnabled(true);
  m_form.电平表->Clear();
  if (const QString warning = DiskSpaceStatus::Warning(录音控件.GetSecondsLeftOnDisk()); !warning.isEmpty())
    m_form.ShowStatus(warning);
  if (m_waveform.IsOpen()) RunDisplay();
  return true;
}

void RecorderWindow::RunDisplay(bool probe) {
  m_waveform.Run(probe);
  时间时钟.SetPeriod(kTimePeriodMs);
}

void RecorderWindow::StopDisplay() {
  时间时钟.SetPeriod(0);
  m_waveform.Pause();
}

bool RecorderWindow::IsInterrupted() const { return m_recordingWatch && m_recordingWatch->HasFailed(); }

void RecorderWindow::OnRecord() {
  // The take before is saved or let go first, or nothing starts.
  if (!SettleUnsavedTake()) return;
  // Only a positive count can run down to "0"; anything else starts at once
  // instead of counting into negative numbers with the box locked.
  if (DisplayText::LeadingInteger(m_form.延时_编辑框->text()) <= 0) {
    // A recording that did not start leaves the buttons as they were.
    if (!StartRecordingNow()) return;
  } else {
    if (!拖延时钟.IsRunning()) {
      m_buttonsBeforeCountdown = m_form.停止_按钮->isEnabled();
      m_formatBoxesBeforeCountdown = m_form.声道_组合框->isEnabled();
    }
    拖延时钟.SetPeriod(kDelayPeriodMs);
    m_form.延时_编辑框->setEnabled(false);
  }
  m_form.SetRecordingButtonsEnabled(true);
  m_form.SetFormatBoxesEnabled(false);
}

bool RecorderWindow::SettleUnsavedTake() {
  if (!录音控件.HasUnsavedRecording()) return true;
  switch (m_takeQuestion->Ask(this)) {
    case UnsavedTakeQuestion::Answer::save:
      StopTake();
      return SaveTake();
    case UnsavedTakeQuestion::Answer::discard:
      StopTake();
      // A file that cannot be deleted stays in the recovery folder, offered
      // at the next start: nothing is lost either way.
      static_cast<void>(录音控件.DiscardRecording());
      return true;
    case UnsavedTakeQuestion::Answer::cancel:
      break;
  }
  return false;
}

bool RecorderWindow::SaveTake() {
  const RecordingSave::Outcome outcome = RecordingSave::ThroughDialog(
      *通用对话框, this, m_settings, m_takeStartedAt, [this](const std::string& fileName, int typeIndex) {
        return TakeSaving::SaveRecording(录音控件, fileName, typeIndex, m_takeStartedAt, *m_exportProgress, this);
      });
  m_form.ShowStatus(outcome.status);
  return outcome.result == RecordingSave::Outcome::Result::saved;
}

void RecorderWindow::StopTake() {
  m_pauseKey->setEnabled(false);
  static_cast<void>(录音控件.StopRecording());  // a refusing device has failed, which its watch reports
  StopDisplay();
  m_takeCutOff = false;
  m_form.SetFormatBoxesEnabled(true);
}

void RecorderWindow::OnDelayTick() {
  QLineEdit* delay = m_form.延时_编辑框;
  delay->setText(QString::number(DisplayText::LeadingInteger(delay->text()) - 1));
  if (delay->text() != QLatin1String("0")) return;
  const bool started = StartRecordingNow();
  delay->setEnabled(true);
  拖延时钟.SetPeriod(0);
  if (started) return;
  m_form.SetRecordingButtonsEnabled(m_buttonsBeforeCountdown);
  m_form.SetFormatBoxesEnabled(m_formatBoxesBeforeCountdown);
}

void RecorderWindow::OnDelayTextChanged() {
  // The label names the box's key; an "&" typed into the box is shown as
  // one, not taken for a key.
  QString typed = m_form.延时_编辑框->text();
  m_form.延时_标签->setText(tr("延迟%1秒进行操作(&T)").arg(typed.replace(QLatin1Char('&'), QStringLiteral("&&"))));
}

void RecorderWindow::OnPause() {
  m_paused = true;
  // A device that refuses has failed, which its watch reports as the cut-off
  // (OnRecordingInterrupted); so for Cont. and Stop below.
  static_cast<void>(录音控件.PauseRecording());
  StopDisplay();
  if (录音控件.IsRecording() && !IsInterrupted()) m_form.ShowStatus(StatusText(Status::Paused));
}

void RecorderWindow::OnContinue() {
  m_paused = false;
  static_cast<void>(录音控件.ResumeRecording());
  // The waveform only runs beside a recording that does.
  RunDisplay(录音控件.IsRecording() && !IsInterrupted());
}

void RecorderWindow::OnPauseKey() {
  if (m_paused)
    OnContinue();
  else
    OnPause();
}

void RecorderWindow::OnStop() {
  StopTake();
  // A recording that never started is never saved. One that was stays in
  // its file when the dialog is cancelled, and Stop offers it again.
  if (录音控件.HasRecording()) SaveTake();
  m_levelWatch.Start();
}

void RecorderWindow::StopForDiskSpace() {
  // The file keeps what it holds; Stop saves it, on the same disk by a
  // rename that needs no room.
  StopTake();
  const QString stopped = QCoreApplication::translate("DiskSpaceStatus", DiskSpaceStatus::kStopped);
  m_form.ShowStatus(stopped);
  m_notice.Tell(tr("录音机"), stopped);
  m_levelWatch.Start();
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
  m_form.位置_标签->setText(DisplayText::Position(bytes));
  if (m_recordingWatch) {
    if (const std::optional<std::int32_t> peak = m_recordingWatch->TakePeak()) m_form.电平表->ShowPeak(*peak);
    m_form.电平表->ShowClippedSamples(m_recordingWatch->ClippedSamples());
  }
}

void RecorderWindow::ShowRecordingStatus() {
  DisplayText::RecordingFacts facts;
  facts.interrupted = IsInterrupted();
  facts.diskWarning = DiskSpaceStatus::Warning(录音控件.GetSecondsLeftOnDisk());
  facts.lostBytes = m_lostBefore + 录音控件.GetSilenceBytes();
  if (m_recordingWatch) {
    facts.lostBytes += m_recordingWatch->LostBytes();
    facts.bytesPerSecond = m_recordingWatch->BytesPerSecond();
  }
  const QString status = DisplayText::RecordingStatus(facts);
  if (m_form.提示标签->text() != status) m_form.ShowStatus(status);
}

void RecorderWindow::OnRecordingInterrupted() {
  // What was captured stays for the save, and the take goes on once the
  // server, or the source, is back; the display has nothing to follow until
  // then.
  m_form.ShowStatus(StatusText(Status::Interrupted));
  m_notice.Tell(tr("录音机"), StatusText(Status::Interrupted));
  StopDisplay();
  m_takeCutOff = true;
  m_reconnect.Start();
}

bool RecorderWindow::ContinueTake() {
  auto watch = std::make_shared<DeviceWatch>(this, [this] { OnRecordingInterrupted(); });
  {
    WaveInObserverScope observed(watch);
    WaveInStreamName streamName(SoundServerNames::Recording().toStdString());
    if (!录音控件.ContinueRecording()) return false;
  }
  if (m_recordingWatch) {
    m_lostBefore += m_recordingWatch->LostBytes();
    m_recordingWatch->Detach();
  }
  m_recordingWatch = std::move(watch);
  m_takeCutOff = false;
  if (!m_paused) RunDisplay();
  ShowRecordingStatus();
  return true;
}

bool RecorderWindow::TryReconnect() {
  if (IsNoMixer(m_mixer)) m_mixer = OpenMixer(&MixerChangeRelay::Callback, m_mixerChanges.Instance());
  // The new server knows nothing of the user's pick, which the probe then
  // records from.
  m_sources.ApplyPick();
  if (!m_waveform.IsOpen() && !m_waveform.Open()) return false;
  if (m_takeCutOff && !ContinueTake()) return false;
  if (!录音控件.IsRecording()) m_levelWatch.Start();
  m_waveform.ResumeIfRunning();
  return true;
}

void RecorderWindow::OnSourceItemPicked() {
  m_sources.ShowState(m_sources.ApplyPick());
  // A pick may have removed what kept the last start from starting.
  m_startObstacle.CheckNow();
  // A running recording keeps its source, and the waveform with it; the
  // idle probe and the meter follow the pick.
  m_waveform.FollowPick(录音控件.IsRecording());
  if (!录音控件.IsRecording()) m_levelWatch.Start();
}

void RecorderWindow::EndWatching() {
  if (m_recordingWatch) m_recordingWatch->Detach();
  m_waveform.EndWatching();
  m_reconnect.Stop();
  m_startObstacle.Stop();
  m_levelWatch.Stop();
}

void RecorderWindow::closeEvent(QCloseEvent* event) {
  // A take with sound is saved or let go first, or the window stays.
  if (!SettleUnsavedTake()) {
    event->ignore();
    return;
  }
  CloseMixer(m_mixer);
  EndWatching();
  m_waveform.Close();
  event->accept();
}
