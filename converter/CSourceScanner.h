// SPDX-License-Identifier: GPL-3.0-or-later
// The source scan on a thread of its own: ScanSource over each path in turn,
// each media file's size and identity read there too, and what it finds handed over to
// the owner's thread as it comes, so that a window never waits on the file
// system and never re-enters its event loop to stay alive.
//
// Threads: made, started, stopped, taken from and destroyed on the owner's
// thread, which runs a Qt event loop; the scan runs on a thread of its own,
// which wakes the owner's (CThreadWakeup) when it has found something
// after a Take that left nothing, and when it has ended. The finds are
// under a lock of the scanner's that the scan holds only to append one.
// Start and Stop never wait; Take joins the scan's thread once it has
// ended; the destructor stops a scan and joins its thread, which takes at
// most one folder's listing or one file.
#pragma once

#include "converter/CBatchPlan.h"
#include "converter/CMediaFileTest.h"
#include "converter/CScanProblem.h"
#include "converter/CThreadWakeup.h"
#include "converter/ThreadStarter.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

class CSourceScanner {
 public:
  // One thing the scan found, in the order it found them. A file found
  // twice (two sources that overlap) comes twice: telling which are listed
  // is the owner's.
  using Find = std::variant<CBatchSource, CScanProblem>;
  struct Finds {
    std::vector<Find> finds;
    bool ended = false;  // the scan has ended: these are its last finds
  };

  // `found` runs on the owner's thread when there is something to Take;
  // the scan's thread is started through `start`.
  CSourceScanner(CMediaFileTest media, std::function<void()> found, ThreadStarter start = StartThread);
  ~CSourceScanner();
  CSourceScanner(const CSourceScanner&) = delete;
  CSourceScanner& operator=(const CSourceScanner&) = delete;

  // Starts scanning `paths` (each a folder or a file, as the user gave it),
  // never entering a folder of `leaveOut` below them (ScanFolder); false,
  // doing nothing, while a scan runs. When the system gives no thread to
  // scan on, the scan ends at once with each path a kNotScanned problem.
  [[nodiscard]] bool Start(std::vector<QByteArray> paths, std::vector<CFileIdentity> leaveOut = {});
  // Ends the running scan within one listing or one file; what it found
  // meanwhile is still there to Take, and so is its end.
  void Stop();
  // From Start until Take has given the end.
  bool Running() const { return m_running; }
  // What was found since the last Take; with `ended` the scan's thread has
  // been joined and Running is false.
  Finds Take();

 private:
  class CSink;

  void ScanMain(std::vector<QByteArray> paths, const std::vector<CFileIdentity>& leaveOut);
  void Add(Find find);

  const CMediaFileTest m_media;
  const ThreadStarter m_start;
  bool m_running = false;  // the owner's
  std::atomic<bool> m_stop{false};

  std::mutex m_lock;
  std::vector<Find> m_found;  // under m_lock
  bool m_ended = false;       // under m_lock

  // Before the thread, which wakes it up to its end.
  CThreadWakeup m_wakeup;
  std::thread m_thread;
};
