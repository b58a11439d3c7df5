#include "converter/CConverterWindow.h"

#include "converter/CBatchTargets.h"
#include "converter/CConvertEngine.h"
#include "converter/CFolderBrowser.h"
#include "converter/SizeText.h"
#include "converter/TargetPath.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// The client area that holds the designed 594 x 472 outer window.
constexpr int kClientWidth = 588;
constexpr int kClientHeight = 440;

// How often the scan lets the window process its events.
constexpr qint64 kScanEventsIntervalMs = 30;

// The format the compressor box starts on when the codec offers it.
const QString kPreferredFormat = QStringLiteral("128 kBit/s, 44100 Hz, 立体声");

const QString kOkState = QStringLiteral("OK");
const QString kConvertingState = QStringLiteral("转换中");
const QString kFailedState = QStringLiteral("失败");

constexpr int kColumnWidths[CJobListModel::kColumnCount] = {50, 150, 250, 100, 50};

template <typename T>
T* Place(T* control, const char* name, int x, int y, int width, int height) {
  control->setObjectName(QString::fromUtf8(name));
  control->setGeometry(x, y, width, height);
  return control;
}

}  // namespace

// Holds the two buttons that start a scan or a batch disabled for one run.
class CConverterWindow::CBusyGuard {
 public:
  explicit CBusyGuard(CConverterWindow& window) : m_window(window) {
    m_window.m_busy = true;
    m_window.源文件按钮->setEnabled(false);
    m_window.确定按钮->setEnabled(false);
  }
  ~CBusyGuard() {
    m_window.m_busy = false;
    m_window.源文件按钮->setEnabled(true);
    m_window.确定按钮->setEnabled(true);
  }
  CBusyGuard(const CBusyGuard&) = delete;
  CBusyGuard& operator=(const CBusyGuard&) = delete;

 private:
  CConverterWindow& m_window;
};

CConverterWindow::CConverterWindow(CConvertEngine& engine, CFolderBrowser& browser)
    : m_engine(engine), m_browser(browser) {
  setWindowTitle(QStringLiteral("Quillmoor论坛音频批量转换压缩工具"));
  setFixedSize(kClientWidth, kClientHeight);
  move(50, 50);
  CreateControls();
  FillCompressorBox();
}

void CConverterWindow::CreateControls() {
  程序配置_分组框 = Place(new QGroupBox(this), "程序配置_分组框", 2, 0, 585, 144);
  QWidget* box = 程序配置_分组框;

  Place(new QLabel(QStringLiteral("选择源文件目录:"), box), "源文件标签", 6, 16, 104, 24);
  源文件编辑框 = Place(new QLineEdit(box), "源文件编辑框", 118, 16, 408, 24);
  源文件按钮 = Place(new QPushButton(QStringLiteral("::"), box), "源文件按钮", 534, 16, 40, 24);

  Place(new QLabel(QStringLiteral("选择输出目录:"), box), "目标文件标签", 8, 40, 104, 24);
  输出目录编辑框 = Place(new QLineEdit(box), "输出目录编辑框", 118, 40, 408, 24);
  输出目录按钮 = Place(new QPushButton(QStringLiteral("::"), box), "输出目录按钮", 534, 40, 40, 24);

  Place(new QLabel(QStringLiteral("选择解码器参数:"), box), "解码参数标签", 8, 64, 104, 24);
  解码器组合框 = Place(new QComboBox(box), "解码器组合框", 118, 64, 408, 24);
  解码器组合框->setEditable(true);
  // Only the chosen position counts; typed text must never become an item.
  解码器组合框->setInsertPolicy(QComboBox::NoInsert);

  Place(new QLabel(QStringLiteral("转换为:"), box), "当前解码器标签", 8, 88, 104, 24);
  声道组合框 = Place(new QComboBox(box), "声道组合框", 118, 88, 408, 24);
  声道组合框->addItems({QStringLiteral(".mp3"), QStringLiteral(".wmv"), QStringLiteral(".wma"),
                            QStringLiteral(".wav"), QStringLiteral(".mid"), QStringLiteral(".asf"),
                            QStringLiteral(".avi"), QStringLiteral(".mpeg")});
  声道组合框->setCurrentIndex(-1);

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
  QPalette palette = 超级列表框->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  // The selection shows only while the list has the focus.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  超级列表框->setPalette(palette);

  确定按钮 = Place(new QPushButton(QStringLiteral("开始转换"), this), "确定按钮", 520, 408, 56, 24);

  connect(输出目录按钮, &QPushButton::clicked, this, &CConverterWindow::ChooseOutputFolder);
  connect(源文件按钮, &QPushButton::clicked, this, &CConverterWindow::ChooseSource);
  connect(确定按钮, &QPushButton::clicked, this, &CConverterWindow::RunBatch);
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
    解码器组合框->addItem(name, index);
    if (preferred < 0 && name == kPreferredFormat)
      preferred = index;
  }
  解码器组合框->setCurrentIndex(preferred);
}

void CConverterWindow::ChooseOutputFolder() {
  m_lastOutputFolder =
      m_browser.Browse(this, QStringLiteral("请选择文件输出目录"), CFolderBrowser::Choice::FoldersOnly);
  if (!m_lastOutputFolder.isEmpty())
    输出目录编辑框->setText(m_lastOutputFolder);
}

void CConverterWindow::ChooseSource() {
  if (m_busy)
    return;
  m_lastSourcePath =
      m_browser.Browse(this, QStringLiteral("请选择文件目录或文件"), CFolderBrowser::Choice::FoldersAndFiles);
  if (m_lastSourcePath.isEmpty())
    return;
  CBusyGuard busy(*this);
  m_scanEvents.invalidate();
  m_jobs.Clear();
  源文件编辑框->setText(m_lastSourcePath);
  ScanSource(m_lastSourcePath, *this);
}

void CConverterWindow::RunBatch() {
  if (m_busy)
    return;
  // The folder checked here serves the whole batch: a text edited between
  // two files must not send the rest somewhere unchecked.
  const QString outputFolder = 输出目录编辑框->text();
  if (outputFolder.isEmpty() || !QFileInfo(outputFolder).isDir()) {
    提示标签->setText(QStringLiteral("请选择文件输出目录"));
    return;
  }
  const int formatIndex = 解码器组合框->currentIndex();
  if (formatIndex < 0) {
    提示标签->setText(QStringLiteral("请选择解码器参数"));
    return;
  }
  CBusyGuard busy(*this);
  CBatchTargets targets;
  int failed = 0;
  const int rows = m_jobs.rowCount();
  for (int row = 0; row < rows && !m_closing; ++row) {
    ProcessPendingEvents();
    if (m_closing)
      break;
    if (!ConvertRow(row, outputFolder, formatIndex, targets))
      ++failed;
    ProcessPendingEvents();
  }
  QString done = QStringLiteral("所有操作已完成!");
  if (failed > 0)
    done += QStringLiteral(" 失败: %1").arg(failed);
  提示标签->setText(done);
}

bool CConverterWindow::ConvertRow(int row, const QString& outputFolder, int formatIndex, CBatchTargets& targets) {
  SetBatchCursor(row);
  const QString source = m_jobs.Row(row).path;
  m_jobs.SetState(row, kConvertingState);
  提示标签->setText(QStringLiteral("正在转换: ") + source);
  const QString extension = 声道组合框->currentIndex() >= 0 ? 声道组合框->currentText() : QString();
  const QString target = targets.Claim(TargetPath(outputFolder, source, extension), extension);
  const std::string sourceText = source.toStdString();
  const std::string targetText = target.toStdString();
  // A second attempt at once catches a passing failure (a file still being
  // written, a busy device) without holding up the rest of the batch.
  bool converted = m_engine.Convert(sourceText, targetText, formatIndex) == 1 ||
                   m_engine.Convert(sourceText, targetText, formatIndex) == 1;
  m_jobs.SetState(row, converted ? kOkState : kFailedState);
  if (converted)
    targets.MarkWritten(target);
  return converted;
}

void CConverterWindow::SetBatchCursor(int row) {
  if (row < 0 || row >= m_jobs.rowCount())
    return;
  // The list stays where the user scrolled it; only keyboard moves scroll.
  const bool autoScroll = 超级列表框->hasAutoScroll();
  超级列表框->setAutoScroll(false);
  超级列表框->selectionModel()->setCurrentIndex(
      m_jobs.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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

void CConverterWindow::AddJobRow(const QString& folder, const QString& name) {
  // One look at the file serves both the icon and the size.
  const QFileInfo file(folder + name);
  CJobRow row;
  row.icon = GetShellIcon(file);
  row.name = name;
  row.path = folder + name;
  row.size = SizeText(file.exists() ? file.size() : -1) + QStringLiteral("/M");
  m_jobs.Append(std::move(row));
}

QIcon CConverterWindow::GetShellIcon(const QFileInfo& file) const {
  return m_icons.icon(file);
}

void CConverterWindow::ProcessPendingEvents() {
  QCoreApplication::processEvents();
}

void CConverterWindow::closeEvent(QCloseEvent* event) {
  m_closing = true;
  QWidget::closeEvent(event);
}
