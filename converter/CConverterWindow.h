// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window: the batch's settings, the job list, the status line,
// the batch's progress bar and the start and stop buttons.
//
// A source typed into its box is scanned on Enter, or by the start button
// when the list was not filled from it; files and folders dropped on the
// window are added to the list, each file once. The file type lists its
// settings in the format box and sets the extension box to its extension
// (riff-mp3 leaves the extension to the user); a format typed into the box
// counts only when it names one of them. The folders, the type, the
// format, the extension and the options are kept between runs
// (CConverterSettings): restored when the window is made, saved when a
// batch starts and when the window closes.
//
// The window is the behaviour over its form (CConverterForm, which places
// the controls) and a front end of its batch session (CBatchSession): it
// checks what the user gave, hands the session the sources and the batch's
// settings, and keeps the buttons; the session's trackers show the rest
// (CWindowTracker: the rows, their states and reasons, the bar and the
// status line; CLauncherTracker: the progress on the taskbar entry;
// CNotificationTracker: a desktop notice when a long batch ends while the
// window is behind others).
//
// Everything here runs on the GUI thread, which never waits for the file
// system or a conversion: the scan runs on a thread of its own and hands
// its rows over a batch at a time, so they appear as they come; the batch
// converts on worker threads of its own and the session reads its report a
// few times a second, and at once when its last worker wakes it. The source
// and start buttons are disabled while a scan or a batch runs, so neither
// can start inside the other. Closing the window ends a running scan after
// the current file and closes once it has ended; a running batch is
// stopped first (every conversion ended, nothing left half-written) and the
// window closes once its workers are done.
//
// The window borrows its engine and its browser; both must outlive it.
#pragma once

#include "converter/CBatchSession.h"
#include "converter/CBatchTracker.h"
#include "converter/CConverterForm.h"
#include "converter/CJobListModel.h"
#include "converter/CLauncherTracker.h"
#include "converter/CNotificationTracker.h"
#include "converter/CWindowTracker.h"
#include "program/DesktopNotice.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class CConvertEngine;
class CFolderBrowser;

class CConverterWindow final : public QWidget, private CBatchTracker {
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
  // The files and folders the program was opened with ("Open With"): the
  // list is emptied and filled from them alone. The source box shows the
  // path when there is one, and is emptied for several, so that Start
  // converts the list as it is.
  void OpenSources(const QList<QByteArray>& paths);

  // How many conversions a batch runs at once; the number of cores unless
  // set. Takes effect at the next batch.
  void SetWorkerCount(int count);
  // From the start button's click, its scan of a newly typed source
  // included, until the batch's end.
  bool BatchRunning() const { return m_startAfterScan.has_value() || m_session.Running(); }
  // From a scan's start until its last row is listed.
  bool Scanning() const { return m_session.Scanning(); }

  const CJobListModel& JobList() const { return m_jobs; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The engine's types, and their extensions in the extension box.
  void FillTypeBox();
  // The type the type box shows; riff-mp3 when it has none.
  QString CurrentType() const;
  // Shows `type` with its settings and its extension.
  void SelectType(const QString& type);
  void FillFormatBox(const std::string& type);
  void FormatChosen(int index);
  void ShowReplayGainChoice();
  CReplayGain ChosenReplayGain() const;
  // The format box's item that its text names (as shown, or by the
  // engine's name), made current; -1 when the text names none.
  int ChosenFormat();
  void RestoreSettings();
  void SaveSettings() const;
  void SetBusy(bool busy);
  // Empties the list and fills it from `path` (a folder or a file), which
  // the source box then shows; the list counts as filled from it.
  void ScanSourceAnew(const QString& path);
  // Converts the list as it is, or says that it is empty.
  void StartBatch(const CBatchRequest& request);

  // What the window itself does as its session goes: the buttons, a batch
  // that waited for its scan, and a close that waited for either.
  void ScanFinished(bool stopped) override;
  void BatchStarted(const std::vector<CBatchJob>& jobs) override;
  void BatchFinished(const CBatchReport& report) override;

  CConvertEngine& m_engine;
  CFolderBrowser& m_browser;
  CJobListModel m_jobs;
  CConverterForm m_form;
  CWindowTracker m_tracker;
  DesktopNotice m_notice;
  CNotificationTracker m_noticeTracker;
  CLauncherTracker m_launcherTracker;
  // Per type, the setting chosen last, by the engine's name.
  QHash<QString, QString> m_chosenSettings;
  QString m_lastOutputFolder;
  QString m_lastSourcePath;
  // What the source box said when the list was last filled from it.
  QString m_listedSource;
  bool m_busy = false;
  bool m_closing = false;
  int m_workerCount;
  // A batch the start button asked for, waiting for the scan of its source.
  std::optional<CBatchRequest> m_startAfterScan;
  // Last: gone first, so that nothing it runs outlives what it tells.
  CBatchSession m_session;
};
