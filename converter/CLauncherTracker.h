// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window's tracker that shows a batch's progress on the
// program's entry in the taskbar or dock, where the desktop shows one
// (com.canonical.Unity.LauncherEntry: KDE Plasma, Dash to Dock, Plank...):
// shown from a batch's start, its share done as it goes, gone at its end.
// The entry is a signal broadcast on the session bus: a desktop that does
// not listen hears nothing, and without a session bus nothing is sent.
//
// GUI thread, like every tracker (CBatchTracker.h); sending does not wait.
#pragma once

#include "converter/CBatchTracker.h"

#include <QString>

class CLauncherTracker final : public CBatchTracker {
 public:
  // `desktopEntry`: the program's menu entry, without ".desktop".
  explicit CLauncherTracker(const QString& desktopEntry);

  void BatchStarted(const std::vector<CBatchJob>& jobs) override;
  void Progress(const CBatchReport& report) override;
  void BatchFinished(const CBatchReport& report) override;

 private:
  void Show(int percent, bool visible);

  const QString m_application;  // "application://converter.desktop"
  int m_shownPercent = -1;      // the whole percent the entry shows, -1 when hidden
};
