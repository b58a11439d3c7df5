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
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace {

// An item's format as the engine names it; the item shows it translated.
constexpr int kFormatNameRole = Qt::UserRole + 1;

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
      m_workerCount(QThread::idealThreadCount()),
      m_session(engine) {
  setAcceptDrops(true);
  FillCompressorBox();
  RestoreSettings();
  connect(m_form.输出目录按钮, &QPushButton::clicked, this, &CConverterWindow::ChooseOutputFolder);
  connect(m_form.源文件按钮, &QPushButton::clicked, this, &CConverterWindow::ChooseSource);
  connect(m_form.源文件编辑框, &QLineEdit::returnPressed, this, &CConverterWindow::ScanTypedSource);
  connect(m_form.确定按钮, &QPushButton::clicked, this, &CConverterWindow::RunBatch);
  connect(m_form.停止按钮, &QPushButton::clicked, this, &CConverterWindow::StopBatch);
  m_session.AddTracker(m_tracker);
  m_session.AddTracker(*this);
}

// A scan or a batch still running is stopped and its threads joined, which
// ends their conversions at once.
CConverterWindow::~CConverterWindow() = default;

void CConverterWindow::SetWorkerCount(int count) { m_workerCount = std::max(count, 1); }

void CConverterWindow::FillCompressorBox() {
  m_engine.PrepareConverter();  // its result is seen in the format count
  const int count = m_engine.GetFormatCount();
  m_form.解码器组合框->clear();
  int preferred = -1;
  // Every format gets its item, also one without a name, so that an item's
  // position stays the format index handed to Convert.
  for (int index = 0; index < count; ++index) {
    const QString name = QString::fromStdString(m_engine.GetFormatName(index));
    m_form.解码器组合框->addItem(FormatNameText(name), index);
    m_form.解码器组合框->setItemData(index, name, kFormatNameRole);
    if (preferred < 0 && name == QString::fromUtf8(CBatchSession::kDefaultFormat)) preferred = index;
  }
  m_form.解码器组合框->setCurrentIndex(preferred);
}

void CConverterWindow::RestoreSettings() {
  const CConverterSettings settings = CConverterSettings::Load();
  m_form.源文件编辑框->setText(settings.sourcePath);
  m_form.输出目录编辑框->setText(settings.outputFolder);
  // A format or an extension that the boxes no longer offer leaves them as
  // they start.
  if (const int format = m_form.解码器组合框->findData(settings.format, kFormatNameRole);
      !settings.format.isEmpty() && format >= 0)
    m_form.解码器组合框->setCurrentIndex(format);
  if (const int extension = m_form.声道组合框->findText(settings.extension);
      !settings.extension.isEmpty() && extension >= 0)
    m_form.声道组合框->setCurrentIndex(extension);
  m_form.保留目录结构_复选框->setChecked(settings.keepTree);
  m_form.已存在文件_组合框->setCurrentIndex(static_cast<int>(settings.existing));
}

void CConverterWindow::SaveSettings() const {
  CConverterSettings settings;
  settings.sourcePath = m_form.源文件编辑框->text();
  settings.outputFolder = m_form.输出目录编辑框->text();
  settings.format = m_form.解码器组合框->currentIndex() >= 0
                        ? m_form.解码器组合框->currentData(kFormatNameRole).toString()
                        : QString();
  settings.extension = m_form.声道组合框->currentIndex() >= 0 ? m_form.声道组合框->currentText() : QString();
  settings.keepTree = m_form.保留目录结构_复选框->isChecked();
  settings.existing = static_cast<CExistingTargets>(m_form.已存在文件_组合框->currentIndex());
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
  m_session.ClearSources();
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
  m_session.ClearSources();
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
  request.formatIndex = m_form.解码器组合框->currentIndex();
  if (request.formatIndex < 0) {
    m_form.提示标签->setText(tr("请选择解码器参数"));
    return;
  }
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
  m_session.Run(request);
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
