// The converter window: the batch's settings, the job list, the status line
// and the start button.
//
// Everything runs on the GUI thread. The scan and the batch block it, but
// process pending window events between files (the scan a few times a
// second), so the window repaints and rows appear as they come. The source
// and start buttons are disabled while either runs, so neither can start
// inside the other. Closing the window ends a running scan or batch after
// the current file.
//
// The window borrows its engine and its browser; both must outlive it.
#pragma once

#include "converter/CFolderScan.h"
#include "converter/CJobListModel.h"

#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QString>
#include <QWidget>

class CBatchTargets;
class CConvertEngine;
class CFolderBrowser;
class QComboBox;
class QFileInfo;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class CConverterWindow final : public QWidget, private CFolderScanSink {
 public:
  CConverterWindow(CConvertEngine& engine, CFolderBrowser& browser);

  // The handlers of the three buttons.
  void ChooseOutputFolder();
  void ChooseSource();
  void RunBatch();

  const CJobListModel& JobList() const { return m_jobs; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class CBusyGuard;

  void CreateControls();
  void FillCompressorBox();

  // Selects `row` as the one being converted; an index that names no row
  // changes nothing. The list is not scrolled.
  void SetBatchCursor(int row);
  bool ConvertRow(int row, const QString& outputFolder, int formatIndex, CBatchTargets& targets);

  bool KeepScanning() override;
  void AddJobRow(const QString& folder, const QString& name) override;
  QIcon GetShellIcon(const QFileInfo& file) const;
  void ProcessPendingEvents();

  CConvertEngine& m_engine;
  CFolderBrowser& m_browser;
  CJobListModel m_jobs;
  QFileIconProvider m_icons;
  QString m_lastOutputFolder;
  QString m_lastSourcePath;
  QElapsedTimer m_scanEvents;  // since the scan last processed events
  bool m_busy = false;
  bool m_closing = false;

  // The controls under their form names, which are also their object names
  // (findChild<QPushButton*>("确定按钮")).
  QGroupBox* 程序配置_分组框 = nullptr;  // the settings group
  QLineEdit* 源文件编辑框 = nullptr;      // source folder or file
  QPushButton* 源文件按钮 = nullptr;
  QLineEdit* 输出目录编辑框 = nullptr;    // output folder
  QPushButton* 输出目录按钮 = nullptr;
  QComboBox* 解码器组合框 = nullptr;      // the current codec's formats
  QComboBox* 声道组合框 = nullptr;        // the target extension
  QLabel* 提示标签 = nullptr;             // the status line
  QTableView* 超级列表框 = nullptr;       // the job list
  QPushButton* 确定按钮 = nullptr;        // start
};
