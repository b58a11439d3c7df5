// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CConverterWindow.h"

#include "converter/BatchTexts.h"
#include "converter/CBatchPlan.h"
#include "converter/CBatchTargets.h"
#include "converter/CConversionBatch.h"
#include "converter/CConvertEngine.h"
#include "converter/CConverterSettings.h"
#include "converter/CFolderBrowser.h"
#include "converter/FormatNameText.h"
#include "converter/SizeText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// The client area that holds the designed 594 x 472 outer window.
constexpr int kClientWidth = 588;
constexpr int kClientHeight = 440;

// How often the scan lets the window process its events.
constexpr qint64 kScanEventsIntervalMs = 30;

// How often the window reads a running batch's report: often enough for the
// percentages to move smoothly, rarely enough that a long batch spends no
// time of note on repainting.
constexpr int kBatchReportIntervalMs = 200;

// The progress bar's steps for a whole batch.
constexpr int kProgressSteps = 1000;

// The format the compressor box starts on when the codec offers it, by the
// engine's name for it.
const QString kPreferredFormat = QStringLiteral("128 kBit/s, 44100 Hz, 立体声");
// An item's format as the engine names it; the item shows it translated.
constexpr int kFormatNameRole = Qt::UserRole + 1;

// The columns' designed widths. The state column is made as wide as its
// widest text needs, and the path column takes what a wider list adds.
constexpr int kColumnWidths[CJobListModel::kColumnCount] = {50, 150, 250, 100, 50};
constexpr int kCellPadding = 12;  // the text's margins in a cell, both sides

template <typename T>
T* Place(T* control, const char* name, int x, int y, int width, int height) {
  control->setObjectName(QString::fromUtf8(name));
  control->setGeometry(x, y, width, height);
  return control;
}

// The bytes of a dropped file's path: the URL keeps them percent-encoded,
// also where they are not UTF-8, which QUrl::toLocalFile would lose.
QByteArray LocalPathBytes(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

}  // namespace

CConverterWindow::CConverterWindow(CConvertEngine& engine, CFolderBrowser& browser)
    : m_engine(engine),
      m_browser(browser),
      m_mediaFiles(engine.MediaExtensions()),
      m_workerCount(QThread::idealThreadCount()),
      m_batchEnded([this] { ShowBatchProgress(); }) {
  setWindowTitle(tr("Quillmoor论坛音频批量转换压缩工具"));
  // It opens at its designed size and place and can grow, never shrink.
  setMinimumSize(kClientWidth, kClientHeight);
  resize(kClientWidth, kClientHeight);
  move(50, 50);
  setAcceptDrops(true);
  CreateControls();
  LayOutForSize(size());
  FillCompressorBox();
  RestoreSettings();
  m_batchReports.setInterval(kBatchReportIntervalMs);
  connect(&m_batchReports, &QTimer::timeout, this, &CConverterWindow::ShowBatchProgress);
}

// A batch still running is stopped and its workers joined, which ends their
// conversions at once.
CConverterWindow::~CConverterWindow() = default;

void CConverterWindow::SetWorkerCount(int count) { m_workerCount = std::max(count, 1); }

void CConverterWindow::CreateControls() {
  程序配置_分组框 = Place(new QGroupBox(this), "程序配置_分组框", 2, 0, 585, 144);
  QWidget* box = 程序配置_分组框;

  Place(new QLabel(tr("选择源文件目录:"), box), "源文件标签", 6, 16, 104, 24);
  源文件编辑框 = Place(new QLineEdit(box), "源文件编辑框", 118, 16, 408, 24);
  源文件按钮 = Place(new QPushButton(QStringLiteral("::"), box), "源文件按钮", 534, 16, 40, 24);

  Place(new QLabel(tr("选择输出目录:"), box), "目标文件标签", 8, 40, 104, 24);
  输出目录编辑框 = Place(new QLineEdit(box), "输出目录编辑框", 118, 40, 408, 24);
  输出目录按钮 = Place(new QPushButton(QStringLiteral("::"), box), "输出目录按钮", 534, 40, 40, 24);

  Place(new QLabel(tr("选择解码器参数:"), box), "解码参数标签", 8, 64, 104, 24);
  解码器组合框 = Place(new QComboBox(box), "解码器组合框", 118, 64, 408, 24);
  解码器组合框->setEditable(true);
  // Only the chosen position counts; typed text must never become an item.
  解码器组合框->setInsertPolicy(QComboBox::NoInsert);

  Place(new QLabel(tr("转换为:"), box), "当前解码器标签", 8, 88, 104, 24);
  // Narrower than designed, to leave its row to the two options of the
  // targets; its longest item still shows whole.
  声道组合框 = Place(new QComboBox(box), "声道组合框", 118, 88, 120, 24);
  声道组合框->addItems({QStringLiteral(".mp3"), QStringLiteral(".wmv"), QStringLiteral(".wma"), QStringLiteral(".wav"),
                        QStringLiteral(".mid"), QStringLiteral(".asf"), QStringLiteral(".avi"),
                        QStringLiteral(".mpeg")});
  声道组合框->setCurrentIndex(-1);
  保留目录结构_复选框 = Place(new QCheckBox(tr("保留目录结构"), box), "保留目录结构_复选框", 246, 88, 112, 24);
  Place(new QLabel(tr("已存在的文件:"), box), "已存在文件_标签", 364, 88, 86, 24);
  已存在文件_组合框 = Place(new QComboBox(box), "已存在文件_组合框", 454, 88, 120, 24);
  // In the order of CExistingTargets.
  已存在文件_组合框->addItems({tr("覆盖"), tr("跳过"), tr("另存为新名")});
  已存在文件_组合框->setCurrentIndex(static_cast<int>(CExistingTargets::kOverwrite));

  提示标签 = Place(new QLabel(box), "提示标签", 8, 112, 566, 24);

  超级列表框 = Place(new QTableView(this), "超级列表框", 2, 150, 580, 248);
  超级列表框->setModel(&m_jobs);
  超级列表框->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  超级列表框->setSelectionMode(QAbstractItemView::SingleSelection);
  超级列表框->setSelectionBehavior(QAbstractItemView::SelectRows);
  超级列表框->setEditTriggers(QAbstractItemView::NoEditTriggers);
  超级列表框->setShowGrid(true);
  超级列表框->setSortingEnabled(false);
  超级列表框->setWordWrap(false);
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

  进度条 = Place(new QProgressBar(this), "进度条", 2, 408, 450, 24);
  进度条->setRange(0, kProgressSteps);
  进度条->setValue(0);
  进度条->hide();
  停止按钮 = Place(new QPushButton(tr("停止"), this), "停止按钮", 458, 408, 56, 24);
  停止按钮->hide();
  确定按钮 = Place(new QPushButton(tr("开始转换"), this), "确定按钮", 520, 408, 56, 24);

  connect(输出目录按钮, &QPushButton::clicked, this, &CConverterWindow::ChooseOutputFolder);
  connect(源文件按钮, &QPushButton::clicked, this, &CConverterWindow::ChooseSource);
  connect(源文件编辑框, &QLineEdit::returnPressed, this, &CConverterWindow::ScanTypedSource);
  connect(确定按钮, &QPushButton::clicked, this, &CConverterWindow::RunBatch);
  connect(停止按钮, &QPushButton::clicked, this, &CConverterWindow::StopBatch);
}

void CConverterWindow::LayOutForSize(const QSize& size) {
  const int wider = std::max(size.width() - kClientWidth, 0);
  const int taller = std::max(size.height() - kClientHeight, 0);
  超级列表框->setGeometry(2, 150, 580 + wider, 248 + taller);
  进度条->setGeometry(2, 408 + taller, 450 + wider, 24);
  停止按钮->setGeometry(458 + wider, 408 + taller, 56, 24);
  确定按钮->setGeometry(520 + wider, 408 + taller, 56, 24);

  // Room for the columns inside the frame, with the vertical scroll bar's
  // place kept whether it shows or not, so that the columns do not jump
  // when it comes.
  const int room = 超级列表框->width() - 2 * 超级列表框->frameWidth() -
                   超级列表框->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, 超级列表框);
  int others = 0;
  for (int column = 0; column < CJobListModel::kColumnCount; ++column)
    if (column != CJobListModel::kPath) others += 超级列表框->columnWidth(column);
  超级列表框->setColumnWidth(CJobListModel::kPath, std::max(kColumnWidths[CJobListModel::kPath], room - others));
}

void CConverterWindow::FillCompressorBox() {
  m_engine.PrepareConverter();  // its result is seen in the format count
  const int count = m_engine.GetFormatCount();
  解码器组合框->clear();
  int preferred = -1;
  // Every format gets its item, also one without a name, so that an item's
  // position stays the format index handed to Convert.
  for (int index = 0; index < count; ++index) {
    const QString name = QString::fromStdString(m_engine.GetFormatName(index));
    解码器组合框->addItem(FormatNameText(name), index);
    解码器组合框->setItemData(index, name, kFormatNameRole);
    if (preferred < 0 && name == kPreferredFormat) preferred = index;
  }
  解码器组合框->setCurrentIndex(preferred);
}

void CConverterWindow::RestoreSettings() {
  const CConverterSettings settings = CConverterSettings::Load();
  源文件编辑框->setText(settings.sourcePath);
  输出目录编辑框->setText(settings.outputFolder);
  // A format or an extension that the boxes no longer offer leaves them as
  // they start.
  if (const int format = 解码器组合框->findData(settings.format, kFormatNameRole);
      !settings.format.isEmpty() && format >= 0)
    解码器组合框->setCurrentIndex(format);
  if (const int extension = 声道组合框->findText(settings.extension); !settings.extension.isEmpty() && extension >= 0)
    声道组合框->setCurrentIndex(extension);
  保留目录结构_复选框->setChecked(settings.keepTree);
  已存在文件_组合框->setCurrentIndex(static_cast<int>(settings.existing));
}

void CConverterWindow::SaveSettings() const {
  CConverterSettings settings;
  settings.sourcePath = 源文件编辑框->text();
  settings.outputFolder = 输出目录编辑框->text();
  settings.format =
      解码器组合框->currentIndex() >= 0 ? 解码器组合框->currentData(kFormatNameRole).toString() : QString();
  settings.extension = 声道组合框->currentIndex() >= 0 ? 声道组合框->currentText() : QString();
  settings.keepTree = 保留目录结构_复选框->isChecked();
  settings.existing = static_cast<CExistingTargets>(已存在文件_组合框->currentIndex());
  settings.Save();
}

void CConverterWindow::ChooseOutputFolder() {
  m_lastOutputFolder = m_browser.Browse(this, tr("请选择文件输出目录"), CFolderBrowser::Choice::FoldersOnly);
  if (!m_lastOutputFolder.isEmpty()) 输出目录编辑框->setText(m_lastOutputFolder);
}

void CConverterWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutForSize(event->size());
}

void CConverterWindow::SetBusy(bool busy) {
  m_busy = busy;
  源文件按钮->setEnabled(!busy);
  确定按钮->setEnabled(!busy);
}

void CConverterWindow::ChooseSource() {
  if (m_busy) return;
  m_lastSourcePath = m_browser.Browse(this, tr("请选择文件目录或文件"), CFolderBrowser::Choice::FoldersAndFiles);
  if (m_lastSourcePath.isEmpty()) return;
  ScanSourceAnew(m_lastSourcePath);
}

void CConverterWindow::ScanTypedSource() {
  if (m_busy || 源文件编辑框->text().isEmpty()) return;
  ScanSourceAnew(源文件编辑框->text());
}

void CConverterWindow::ScanSourceAnew(const QString& path) {
  SetBusy(true);
  m_scanEvents.invalidate();
  m_jobs.Clear();
  m_listedPaths.clear();
  源文件编辑框->setText(path);
  m_listedSource = path;
  QByteArray bytes = QFile::encodeName(path);
  ScanSource(bytes, m_mediaFiles, *this);
  SetBusy(false);
}

void CConverterWindow::AddSources(const QList<QByteArray>& paths) {
  if (m_busy) return;
  SetBusy(true);
  m_scanEvents.invalidate();
  for (QByteArray path : paths) {
    ScanSource(path, m_mediaFiles, *this);
    if (m_closing) break;
  }
  // The list now is what the user made it: Start converts it as it is.
  m_listedSource = 源文件编辑框->text();
  SetBusy(false);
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
  const QString outputFolder = 输出目录编辑框->text();
  if (outputFolder.isEmpty() || !QFileInfo(outputFolder).isDir()) {
    提示标签->setText(tr("请选择文件输出目录"));
    return;
  }
  const int formatIndex = 解码器组合框->currentIndex();
  if (formatIndex < 0) {
    提示标签->setText(tr("请选择解码器参数"));
    return;
  }
  const QString typedSource = 源文件编辑框->text();
  if (!typedSource.isEmpty() && typedSource != m_listedSource) {
    ScanSourceAnew(typedSource);
    if (m_closing) return;
  }
  if (m_jobs.rowCount() == 0) {
    提示标签->setText(tr("没有可转换的文件"));
    return;
  }
  SaveSettings();
  // Installed and registered here, once, so that no worker ever writes or
  // registers the module while another converts.
  m_engine.PrepareConverter();

  // Every row claims its target now, in row order, so that the names do not
  // depend on which conversion ends first.
  CBatchOptions options;
  options.outputFolder = QFile::encodeName(outputFolder);
  options.extension = 声道组合框->currentIndex() >= 0 ? 声道组合框->currentText().toUtf8() : QByteArray();
  options.keepTree = 保留目录结构_复选框->isChecked();
  options.existing = static_cast<CExistingTargets>(已存在文件_组合框->currentIndex());
  std::vector<CBatchSource> sources;
  sources.reserve(static_cast<std::size_t>(m_jobs.rowCount()));
  for (int row = 0; row < m_jobs.rowCount(); ++row) {
    const CJobRow& job = m_jobs.Row(row);
    sources.push_back({job.nativePath, job.root, job.bytes});
    m_jobs.SetState(row, QString());
  }
  std::vector<CBatchJob> jobs = PlanBatch(sources, options);

  SetBusy(true);
  m_shownStarted = -1;
  进度条->setValue(0);
  进度条->show();
  停止按钮->setEnabled(true);
  停止按钮->show();
  // The end shows as soon as it comes, not at the next report.
  m_batch = std::make_unique<CConversionBatch>(
      std::move(jobs), formatIndex, m_workerCount, [this] { return m_engine.CreateWorker(); },
      [this] { m_batchEnded.Wake(); });
  m_batchReports.start();
  ShowBatchProgress();  // a batch with every target skipped ends at once
}

void CConverterWindow::StopBatch() {
  if (!m_batch) return;
  m_batch->Stop();
  停止按钮->setEnabled(false);
}

void CConverterWindow::ShowBatchProgress() {
  if (!m_batch) return;
  const CBatchReport report = m_batch->Report();
  for (const CJobProgress& change : report.changed)
    m_jobs.SetState(change.job, JobStateText(change.state, change.percent));
  if (report.lastStarted != m_shownStarted) {
    m_shownStarted = report.lastStarted;
    SetBatchCursor(report.lastStarted);
  }
  进度条->setValue(static_cast<int>(std::lround(report.share * kProgressSteps)));
  if (report.finished)
    EndBatch(report);
  else
    提示标签->setText(BatchStatusText(report));
}

void CConverterWindow::EndBatch(const CBatchReport& report) {
  m_batchReports.stop();
  m_batch.reset();  // its workers have ended: nothing to wait for
  提示标签->setText(BatchEndText(report));
  停止按钮->hide();
  SetBusy(false);
  if (m_closing) close();
}

void CConverterWindow::SetBatchCursor(int row) {
  if (row < 0 || row >= m_jobs.rowCount()) return;
  // The list stays where the user scrolled it; only keyboard moves scroll.
  const bool autoScroll = 超级列表框->hasAutoScroll();
  超级列表框->setAutoScroll(false);
  超级列表框->selectionModel()->setCurrentIndex(m_jobs.index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  超级列表框->setAutoScroll(autoScroll);
}

bool CConverterWindow::KeepScanning() {
  // Every round of events repaints the list, which costs far more than
  // listing a file; a few rounds a second keep the window live and show the
  // rows coming without making the scan wait on the screen.
  if (!m_scanEvents.isValid() || m_scanEvents.hasExpired(kScanEventsIntervalMs)) {
    ProcessPendingEvents();
    m_scanEvents.start();
  }
  return !m_closing;
}

void CConverterWindow::AddJobRow(const QByteArray& root, const QByteArray& folder, const QByteArray& name) {
  CJobRow row;
  row.nativePath = folder + name;
  // "a//b" and "a/b" are one file, listed once.
  const QByteArray key = CBatchTargets::Key(row.nativePath);
  if (m_listedPaths.contains(key)) return;
  m_listedPaths.insert(key);
  row.root = root;
  row.name = QFile::decodeName(name);
  row.path = QFile::decodeName(row.nativePath);
  // The size is asked by the name's own bytes: the text shown need not name
  // the file.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(row.nativePath.toStdString()), error);
  row.bytes = error ? -1 : static_cast<std::int64_t>(size);
  row.size = tr("%1/M").arg(SizeText(row.bytes));
  row.icon = GetShellIcon(QFileInfo(row.path));
  m_jobs.Append(std::move(row));
}

QIcon CConverterWindow::GetShellIcon(const QFileInfo& file) const { return m_icons.icon(file); }

void CConverterWindow::ProcessPendingEvents() { QCoreApplication::processEvents(); }

void CConverterWindow::closeEvent(QCloseEvent* event) {
  m_closing = true;
  if (m_batch) {
    // The window closes once the batch has ended (EndBatch), which the stop
    // makes a matter of moments; the event loop turns meanwhile.
    StopBatch();
    event->ignore();
    return;
  }
  SaveSettings();
  QWidget::closeEvent(event);
}
