// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CConverterWindow.h"

#include "converter/BatchTexts.h"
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
#include <QGroupBox>
#include <QHeaderView>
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

namespace {

// The client area that holds the designed 594 x 472 outer window.
constexpr int kClientWidth = 588;
constexpr int kClientHeight = 440;

// An item's format as the engine names it; the item shows it translated.
constexpr int kFormatNameRole = Qt::UserRole + 1;

// The columns' designed widths, the reason's last. The state column is made
// as wide as its widest text needs, and the path column takes what a wider
// list adds.
constexpr int kColumnWidths[CJobListModel::kColumnCount] = {50, 150, 250, 100, 50, 120};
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
    : m_engine(engine), m_browser(browser), m_workerCount(QThread::idealThreadCount()), m_session(engine) {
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
  m_tracker = std::make_unique<CWindowTracker>(m_jobs, *超级列表框, *进度条, *提示标签);
  m_session.AddTracker(*m_tracker);
  m_session.AddTracker(*this);
}

// A scan or a batch still running is stopped and its threads joined, which
// ends their conversions at once.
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
  进度条->setRange(0, CWindowTracker::kProgressSteps);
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
    if (preferred < 0 && name == QString::fromUtf8(CBatchSession::kDefaultFormat)) preferred = index;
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
  m_session.ClearSources();
  源文件编辑框->setText(path);
  m_listedSource = path;
  SetBusy(m_session.Scan({QFile::encodeName(path)}));
}

void CConverterWindow::AddSources(const QList<QByteArray>& paths) {
  if (m_busy) return;
  // The list now is what the user made it: Start converts it as it is.
  m_listedSource = 源文件编辑框->text();
  SetBusy(m_session.Scan({paths.begin(), paths.end()}));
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
  CBatchRequest request;
  request.formatIndex = 解码器组合框->currentIndex();
  if (request.formatIndex < 0) {
    提示标签->setText(tr("请选择解码器参数"));
    return;
  }
  request.targets.outputFolder = QFile::encodeName(outputFolder);
  request.targets.extension = 声道组合框->currentIndex() >= 0 ? 声道组合框->currentText().toUtf8() : QByteArray();
  request.targets.keepTree = 保留目录结构_复选框->isChecked();
  request.targets.existing = static_cast<CExistingTargets>(已存在文件_组合框->currentIndex());
  request.workers = m_workerCount;
  const QString typedSource = 源文件编辑框->text();
  if (!typedSource.isEmpty() && typedSource != m_listedSource) {
    m_startAfterScan = request;  // ScanFinished starts it
    ScanSourceAnew(typedSource);
    return;
  }
  StartBatch(request);
}

void CConverterWindow::StartBatch(const CBatchRequest& request) {
  if (m_jobs.rowCount() == 0) {
    提示标签->setText(tr("没有可转换的文件"));
    return;
  }
  SaveSettings();
  m_session.Run(request);
}

void CConverterWindow::StopBatch() {
  if (!m_session.Running()) return;
  m_session.Stop();
  停止按钮->setEnabled(false);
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
  停止按钮->setEnabled(true);
  停止按钮->show();
}

void CConverterWindow::BatchFinished(const CBatchReport&) {
  停止按钮->hide();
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
    停止按钮->setEnabled(false);
    event->ignore();
    return;
  }
  SaveSettings();
  QWidget::closeEvent(event);
}
