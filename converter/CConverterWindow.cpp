// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CConverterWindow.h"

#include "converter/CConvertEngine.h"
#include "converter/CConverterSettings.h"
#include "converter/CFolderBrowser.h"
#include "converter/FormatNameText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace {

// The bytes of a dropped file's path: the URL keeps them percent-encoded,
// also where they are not UTF-8, which QUrl::toLocalFile would lose.
QByteArray LocalPathBytes(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

}  // namespace

CConverterWindow::CConverterWindow(CConvertEngine& engine, CFolderBrowser& browser)
    : m_engine(engine),
      m_browser(browser),
      m_form(*this, m_jobs),
      m_tracker(m_jobs, *m_form.超级列表框, *m_form.进度条, *m_form.提示标签),
      m_notice(*this,
               {tr("音频转换器"), QStringLiteral("audiotools-converter"), QStringLiteral("converter"), tr("显示窗口")}),
      m_noticeTracker(m_notice),
      m_launcherTracker(QStringLiteral("converter")),
      m_workerCount(QThread::idealThreadCount()),
      m_session(engine) {
  setAcceptDrops(true);
  FillTypeBox();
  RestoreSettings();
  connect(m_form.文件类型_组合框, &QComboBox::currentIndexChanged, this,
          [this](int index) { SelectType(m_form.文件类型_组合框->itemData(index).toString()); });
  connect(m_form.解码器组合框, &QComboBox::currentIndexChanged, this, &CConverterWindow::FormatChosen);
  connect(m_form.回放增益_复选框, &QCheckBox::toggled, this, &CConverterWindow::ShowReplayGainChoice);
  connect(m_form.输出目录按钮, &QPushButton::clicked, this, &CConverterWindow::ChooseOutputFolder);
  connect(m_form.源文件按钮, &QPushButton::clicked, this, &CConverterWindow::ChooseSource);
  connect(m_form.源文件编辑框, &QLineEdit::returnPressed, this, &CConverterWindow::ScanTypedSource);
  connect(m_form.确定按钮, &QPushButton::clicked, this, &CConverterWindow::RunBatch);
  connect(m_form.停止按钮, &QPushButton::clicked, this, &CConverterWindow::StopBatch);
  m_session.AddTracker(m_tracker);
  m_session.AddTracker(m_noticeTracker);
  m_session.AddTracker(m_launcherTracker);
  m_session.AddTracker(*this);
}

// A scan or a batch still running is stopped and its threads joined, which
// ends their conversions at once.
CConverterWindow::~CConverterWindow() = default;

void CConverterWindow::SetWorkerCount(int count) { m_workerCount = std::max(count, 1); }

void CConverterWindow::FillTypeBox() {
  static_cast<void>(m_engine.PrepareConverter());  // its result is seen in riff-mp3's settings
  QComboBox* types = m_form.文件类型_组合框;
  types->clear();
  for (const std::string& type : m_engine.OutputTypes()) {
    const QString name = QString::fromStdString(type);
    types->addItem(name, name);
    // The extension box offers every type's own extension.
    const QString extension = QString::fromStdString(m_engine.TypeExtension(type));
    if (!extension.isEmpty() && m_form.声道组合框->findText(extension) < 0) m_form.声道组合框->addItem(extension);
  }
}

QString CConverterWindow::CurrentType() const {
  const QComboBox* types = m_form.文件类型_组合框;
  return types->currentIndex() >= 0 ? types->currentData().toString() : QString::fromUtf8(kRiffMp3Type);
}

void CConverterWindow::SelectType(const QString& type) {
  {
    const QSignalBlocker quiet(m_form.文件类型_组合框);
    m_form.文件类型_组合框->setCurrentIndex(m_form.文件类型_组合框->findData(type));
  }
  const std::string name = CurrentType().toStdString();
  FillFormatBox(name);
  // riff-mp3 writes what the extension box says; every other type its own.
  if (const int extension = m_form.声道组合框->findText(QString::fromStdString(m_engine.TypeExtension(name)));
      extension >= 0)
    m_form.声道组合框->setCurrentIndex(extension);
  ShowReplayGainChoice();
}

void CConverterWindow::FillFormatBox(const std::string& type) {
  QComboBox* formats = m_form.解码器组合框;
  const QSignalBlocker quiet(formats);
  formats->clear();
  for (const COutputSetting& setting : m_engine.Settings(type)) {
    const QString name = QString::fromStdString(setting.name);
    formats->addItem(FormatNameText(name), name);
  }
  // The one chosen last for this type, else the type's default.
  const QString chosen = m_chosenSettings.value(QString::fromStdString(type));
  int current = chosen.isEmpty() ? -1 : formats->findData(chosen);
  if (current < 0) current = formats->findData(QString::fromStdString(m_engine.DefaultSetting(type)));
  formats->setCurrentIndex(current);
}

void CConverterWindow::FormatChosen(int index) {
  if (index >= 0) m_chosenSettings.insert(CurrentType(), m_form.解码器组合框->itemData(index).toString());
}

void CConverterWindow::ShowReplayGainChoice() {
  // riff-mp3 has no place for ReplayGain.
  const bool offered = CurrentType() != QString::fromUtf8(kRiffMp3Type);
  m_form.回放增益_复选框->setEnabled(offered);
  m_form.回放增益_组合框->setEnabled(offered && m_form.回放增益_复选框->isChecked());
}

CReplayGain CConverterWindow::ChosenReplayGain() const {
  if (!m_form.回放增益_复选框->isChecked()) return CReplayGain::kOff;
  return m_form.回放增益_组合框->currentIndex() == 1 ? CReplayGain::kAlbum : CReplayGain::kTrack;
}

int CConverterWindow::ChosenFormat() {
  QComboBox* formats = m_form.解码器组合框;
  const QString text = formats->currentText().trimmed();
  if (formats->currentIndex() >= 0 && formats->itemText(formats->currentIndex()) == text)
    return formats->currentIndex();
  // A format typed as the list shows it, or as the engine names it.
  for (int index = 0; index < formats->count(); ++index) {
    if (formats->itemText(index) == text || formats->itemData(index).toString() == text) {
      formats->setCurrentIndex(index);
      return index;
    }
  }
  return -1;
}

void CConverterWindow::RestoreSettings() {
  const CConverterSettings settings = CConverterSettings::Load();
  m_form.源文件编辑框->setText(settings.sourcePath);
  m_form.输出目录编辑框->setText(settings.outputFolder);
  // A type, a format or an extension that the boxes no longer offer leaves
  // them as they start.
  if (!settings.format.isEmpty()) m_chosenSettings.insert(settings.type, settings.format);
  SelectType(m_form.文件类型_组合框->findData(settings.type) >= 0 ? settings.type : QString::fromUtf8(kRiffMp3Type));
  if (const int extension = m_form.声道组合框->findText(settings.extension);
      !settings.extension.isEmpty() && extension >= 0)
    m_form.声道组合框->setCurrentIndex(extension);
  m_form.保留目录结构_复选框->setChecked(settings.keepTree);
  m_form.已存在文件_组合框->setCurrentIndex(static_cast<int>(settings.existing));
  m_form.回放增益_复选框->setChecked(settings.replayGain != CReplayGain::kOff);
  m_form.回放增益_组合框->setCurrentIndex(settings.replayGain == CReplayGain::kAlbum ? 1 : 0);
  ShowReplayGainChoice();
}

void CConverterWindow::SaveSettings() const {
  CConverterSettings settings;
  settings.sourcePath = m_form.源文件编辑框->text();
  settings.outputFolder = m_form.输出目录编辑框->text();
  settings.type = CurrentType();
  settings.format =
      m_form.解码器组合框->currentIndex() >= 0 ? m_form.解码器组合框->currentData().toString() : QString();
  settings.extension = m_form.声道组合框->currentIndex() >= 0 ? m_form.声道组合框->currentText() : QString();
  settings.keepTree = m_form.保留目录结构_复选框->isChecked();
  settings.existing = static_cast<CExistingTargets>(m_form.已存在文件_组合框->currentIndex());
  settings.replayGain = ChosenReplayGain();
  settings.Save();
}

void CConverterWindow::ChooseOutputFolder() {
  m_lastOutputFolder = m_browser.Browse(this, tr("请选择文件输出目录"), CFolderBrowser::Choice::FoldersOnly);
  if (!m_lastOutputFolder.isEmpty()) m_form.输出目录编辑框->setText(m_lastOutputFolder);
}

void CConverterWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_form.LayOutForSize(event->size());
}

void CConverterWindow::SetBusy(bool busy) {
  m_busy = busy;
  m_form.源文件按钮->setEnabled(!busy);
  m_form.确定按钮->setEnabled(!busy);
}

void CConverterWindow::ChooseSource() {
  if (m_busy) return;
  m_lastSourcePath = m_browser.Browse(this, tr("请选择文件目录或文件"), CFolderBrowser::Choice::FoldersAndFiles);
  if (m_lastSourcePath.isEmpty()) return;
  ScanSourceAnew(m_lastSourcePath);
}

void CConverterWindow::ScanTypedSource() {
  if (m_busy || m_form.源文件编辑框->text().isEmpty()) return;
  ScanSourceAnew(m_form.源文件编辑框->text());
}

void CConverterWindow::ScanSourceAnew(const QString& path) {
  // Every caller is a window that is not busy: no scan or batch refuses it.
  static_cast<void>(m_session.ClearSources());
  m_form.源文件编辑框->setText(path);
  m_listedSource = path;
  SetBusy(m_session.Scan({QFile::encodeName(path)}, QFile::encodeName(m_form.输出目录编辑框->text())));
}

void CConverterWindow::AddSources(const QList<QByteArray>& paths) {
  if (m_busy) return;
  // The list now is what the user made it: Start converts it as it is.
  m_listedSource = m_form.源文件编辑框->text();
  SetBusy(m_session.Scan({paths.begin(), paths.end()}, QFile::encodeName(m_form.输出目录编辑框->text())));
}

void CConverterWindow::OpenSources(const QList<QByteArray>& paths) {
  if (m_busy || paths.isEmpty()) return;
  static_cast<void>(m_session.ClearSources());  // not busy: nothing refuses it
  // A path the box cannot show as it is would be scanned as another one.
  QString shown;
  if (paths.size() == 1 && QFile::encodeName(QFile::decodeName(paths.first())) == paths.first())
    shown = QFile::decodeName(paths.first());
  m_form.源文件编辑框->setText(shown);
  AddSources(paths);
}

void CConverterWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!m_busy && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CConverterWindow::dropEvent(QDropEvent* event) {
  QList<QByteArray> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(LocalPathBytes(url));
  if (paths.isEmpty() || m_busy) return;
  event->acceptProposedAction();
  AddSources(paths);
}

void CConverterWindow::RunBatch() {
  if (m_busy) return;
  // The folder checked here serves the whole batch: a text edited meanwhile
  // must not send some files somewhere unchecked.
  const QString outputFolder = m_form.输出目录编辑框->text();
  if (outputFolder.isEmpty() || !QFileInfo(outputFolder).isDir()) {
    m_form.提示标签->setText(tr("请选择文件输出目录"));
    return;
  }
  CBatchRequest request;
  const int format = ChosenFormat();
  if (format < 0) {
    // A text that names no format must not convert with the last one chosen.
    const bool typed = !m_form.解码器组合框->currentText().trimmed().isEmpty();
    m_form.提示标签->setText(typed ? tr("没有这个输出格式, 请从列表中选择") : tr("请选择解码器参数"));
    return;
  }
  request.type = CurrentType().toStdString();
  request.setting = m_form.解码器组合框->itemData(format).toString().toStdString();
  request.replayGain = ChosenReplayGain();
  request.targets.outputFolder = QFile::encodeName(outputFolder);
  request.targets.extension =
      m_form.声道组合框->currentIndex() >= 0 ? m_form.声道组合框->currentText().toUtf8() : QByteArray();
  request.targets.keepTree = m_form.保留目录结构_复选框->isChecked();
  request.targets.existing = static_cast<CExistingTargets>(m_form.已存在文件_组合框->currentIndex());
  request.workers = m_workerCount;
  const QString typedSource = m_form.源文件编辑框->text();
  if (!typedSource.isEmpty() && typedSource != m_listedSource) {
    m_startAfterScan = request;  // ScanFinished starts it
    ScanSourceAnew(typedSource);
    return;
  }
  StartBatch(request);
}

void CConverterWindow::StartBatch(const CBatchRequest& request) {
  if (m_jobs.JobCount() == 0) {
    m_form.提示标签->setText(tr("没有可转换的文件"));
    return;
  }
  SaveSettings();
  // Only a window that is not busy gets here, or the scan's end, which no
  // longer counts as scanning: nothing refuses it.
  static_cast<void>(m_session.Run(request));
}

void CConverterWindow::StopBatch() {
  if (!m_session.Running()) return;
  m_session.Stop();
  m_form.停止按钮->setEnabled(false);
}

void CConverterWindow::ScanFinished(bool stopped) {
  SetBusy(false);
  std::optional<CBatchRequest> request;
  request.swap(m_startAfterScan);
  if (m_closing)
    close();
  else if (request && !stopped)
    StartBatch(*request);
}

void CConverterWindow::BatchStarted(const std::vector<CBatchJob>&) {
  SetBusy(true);
  m_form.停止按钮->setEnabled(true);
  m_form.停止按钮->show();
}

void CConverterWindow::BatchFinished(const CBatchReport&) {
  m_form.停止按钮->hide();
  SetBusy(false);
  if (m_closing) close();
}

void CConverterWindow::closeEvent(QCloseEvent* event) {
  m_closing = true;
  if (m_session.Scanning() || m_session.Running()) {
    // The window closes once the scan or the batch has ended (ScanFinished,
    // BatchFinished), which the stop makes a matter of moments; the event
    // loop turns meanwhile.
    m_session.Stop();
    m_form.停止按钮->setEnabled(false);
    event->ignore();
    return;
  }
  SaveSettings();
  QWidget::closeEvent(event);
}
