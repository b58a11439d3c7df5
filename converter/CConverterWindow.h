// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window: the batch's settings, the job list, the status line,
// the batch's progress bar and the start and stop buttons.
//
// A source typed into its box is scanned on Enter, or by the start button
// when the list was not filled from it; files and folders dropped on the
// window are added to the list, each file once. The folders, the format,
// the extension and the options are kept between runs (CConverterSettings):
// restored when the window is made, saved when a batch starts and when the
// window closes.
//
// Everything here runs on the GUI thread, which never waits for a
// conversion: the batch converts on worker threads of its own
// (CConversionBatch) and the window reads its report a few times a second,
// and at once when the batch's last worker wakes it at the end.
// The scan runs on the GUI thread and processes pending window events a few
// times a second, so rows appear as they come. The source and start buttons
// are disabled while a scan or a batch runs, so neither can start inside
// the other. Closing the window ends a running scan after the current file;
// a running batch is stopped first (every conversion ended, nothing left
// half-written) and the window closes once its workers are done.
//
// The window borrows its engine and its browser; both must outlive it.
#pragma once

#include "converter/CFolderScan.h"
#include "converter/CJobListModel.h"
#include "converter/CMediaFileTest.h"
#include "converter/CThreadWakeup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class CConversionBatch;
class CConvertEngine;
class CFolderBrowser;
class QCheckBox;
class QComboBox;
class QFileInfo;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
struct CBatchReport;

class CConverterWindow final : public QWidget, private CFolderScanSink {
  Q_DECLARE_TR_FUNCTIONS(CConverterWindow)

 public:
  CConverterWindow(CConvertEngine& engine, CFolderBrowser& browser);
  ~CConverterWindow() override;

  // The handlers of the four buttons.
  void ChooseOutputFolder();
  void ChooseSource();
  void RunBatch();
  void StopBatch();
  // Enter in the source box: the list is filled from its text.
  void ScanTypedSource();
  // Adds the rows of each path as the source button would scan it, without
  // emptying the list; a file already listed is not added again. What a drop
  // on the window does.
  void AddSources(const QList<QByteArray>& paths);

  // How many conversions a batch runs at once; the number of cores unless
  // set. Takes effect at the next batch.
  void SetWorkerCount(int count);
  bool BatchRunning() const { return m_batch != nullptr; }

  const CJobListModel& JobList() const { return m_jobs; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void FillCompressorBox();
  void RestoreSettings();
  void SaveSettings() const;
  void SetBusy(bool busy);
  // Empties the list and fills it from `path` (a folder or a file), which
  // the source box then shows; the list counts as filled from it.
  void ScanSourceAnew(const QString& path);
  // Places the job list, the progress bar and the buttons for the window's
  // size: the list takes whatever the window grows by, its path column the
  // width, and the buttons keep to the bottom right corner.
  void LayOutForSize(const QSize& size);

  // Selects `row` as the one being converted; an index that names no row
  // changes nothing. The list is not scrolled.
  void SetBatchCursor(int row);
  void ShowBatchProgress();
  void EndBatch(const CBatchReport& report);

  bool KeepScanning() override;
  void AddJobRow(const QByteArray& root, const QByteArray& folder, const QByteArray& name) override;
  QIcon GetShellIcon(const QFileInfo& file) const;
  void ProcessPendingEvents();

  CConvertEngine& m_engine;
  CFolderBrowser& m_browser;
  CJobListModel m_jobs;
  QSet<QByteArray> m_listedPaths;  // the rows' paths, so that none is listed twice
  const CMediaFileTest m_mediaFiles;
  QFileIconProvider m_icons;
  QString m_lastOutputFolder;
  QString m_lastSourcePath;
  // What the source box said when the list was last filled from it.
  QString m_listedSource;
  QElapsedTimer m_scanEvents;  // since the scan last processed events
  bool m_busy = false;
  bool m_closing = false;
  int m_workerCount;
  // Before the batch, which wakes it from its last worker until it is gone.
  CThreadWakeup m_batchEnded;
  std::unique_ptr<CConversionBatch> m_batch;
  QTimer m_batchReports;    // reads the running batch's report
  int m_shownStarted = -1;  // the batch's last started row, as the cursor shows it

  // The controls under their form names, which are also their object names
  // (findChild<QPushButton*>("确定按钮")).
  QGroupBox* 程序配置_分组框 = nullptr;  // the settings group
  QLineEdit* 源文件编辑框 = nullptr;     // source folder or file
  QPushButton* 源文件按钮 = nullptr;
  QLineEdit* 输出目录编辑框 = nullptr;  // output folder
  QPushButton* 输出目录按钮 = nullptr;
  QComboBox* 解码器组合框 = nullptr;         // the current codec's formats
  QComboBox* 声道组合框 = nullptr;           // the target extension
  QCheckBox* 保留目录结构_复选框 = nullptr;  // keep the source's folder tree
  QComboBox* 已存在文件_组合框 = nullptr;    // what to do with an existing target
  QLabel* 提示标签 = nullptr;                // the status line
  QTableView* 超级列表框 = nullptr;          // the job list
  QProgressBar* 进度条 = nullptr;            // the batch's progress, shown from the first batch on
  QPushButton* 停止按钮 = nullptr;           // stop, shown while a batch runs
  QPushButton* 确定按钮 = nullptr;           // start
};
