// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window's desktop trackers on a private session bus, heard
// by the scripted notification service: the batch's progress on the
// taskbar entry from its start to its end, and a notice when a batch of
// more than 30 seconds ends behind other windows.
#include "converter/CCommandLine.h"
#include "converter/CConverterWindow.h"
#include "converter/CNotificationTracker.h"
#include "converter/CommandLineTexts.h"
#include "program/DesktopNotice.h"
#include "tests/support/RunEventsUntil.h"
#include "tests/support/ScriptedNotificationService.h"

#include "ConverterTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace fs = std::filesystem;

namespace {

class DesktopTrackersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_service.emplace();
    ASSERT_TRUE(m_service->Ready()) << "the scripted notification service did not start";
  }
  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }

  QTemporaryDir m_dir;
  std::optional<ScriptedNotificationService> m_service;
};

TEST_F(DesktopTrackersTest, TheTaskbarEntryShowsTheBatchFromItsStartToItsEnd) {
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) MakeFile(Root() / "music" / name, 1000);
  fs::create_directories(Root() / "out");
  CPrivateSettings settings;
  CScriptedEngine engine;
  engine.formats = {"128 kBit/s, 44100 Hz, 立体声"};
  // Each file takes a while and says how far it is, as real ones do.
  engine.HoldEveryConversionFor(std::chrono::milliseconds(100));
  CScriptedBrowser browser;
  CConverterWindow window(engine, browser);
  window.SetWorkerCount(1);
  window.findChild<QLineEdit*>(QStringLiteral("输出目录编辑框"))->setText(m_dir.filePath(QStringLiteral("out")));
  browser.answers.push_back(m_dir.filePath(QStringLiteral("music")));
  window.ChooseSource();
  ASSERT_TRUE(RunEventsUntil([&] { return !window.Scanning(); })) << "the scan did not end";
  window.RunBatch();
  ASSERT_TRUE(window.BatchRunning()) << "the batch did not start";
  ASSERT_TRUE(RunEventsUntil([&] { return !window.BatchRunning(); })) << "the batch did not end";
  ASSERT_EQ(engine.Converts().size(), 4u);

  // Shown at the start, hidden at the end, and in between never back.
  ASSERT_TRUE(m_service->WaitForUpdates(2));
  ASSERT_TRUE(RunEventsUntil([&] {
    const QJsonObject last = m_service->Updates().back().value("properties").toObject();
    return !last.value("progress-visible").toBool(true);
  })) << "the entry's progress was not hidden at the end";
  const std::vector<QJsonObject>& updates = m_service->Updates();
  const QJsonObject first = updates.front().value("properties").toObject();
  EXPECT_TRUE(first.value("progress-visible").toBool());
  EXPECT_EQ(first.value("progress").toDouble(-1), 0.0);
  double shown = 0.0;
  for (std::size_t update = 0; update < updates.size(); ++update) {
    EXPECT_EQ(updates[update].value("app_uri").toString(), QStringLiteral("application://converter.desktop"));
    const QJsonObject properties = updates[update].value("properties").toObject();
    if (update + 1 == updates.size()) break;
    EXPECT_TRUE(properties.value("progress-visible").toBool()) << update;
    const double progress = properties.value("progress").toDouble(-1);
    EXPECT_GE(progress, shown) << update;
    EXPECT_LE(progress, 1.0) << update;
    shown = progress;
  }
}

// A batch of more than 30 seconds that ends behind other windows; the
// notice says what the command line's summary says.
TEST_F(DesktopTrackersTest, ALongBatchThatEndsBehindOtherWindowsIsNoticed) {
  QWidget window;
  QWidget other;
  window.show();
  other.show();
  other.activateWindow();
  ASSERT_TRUE(RunEventsUntil([&] { return QApplication::activeWindow() == &other; }));
  DesktopNotice notice(window, {QStringLiteral("音频转换器"), QStringLiteral("audiotools-converter"),
                                QStringLiteral("converter"), QStringLiteral("显示窗口")});
  CNotificationTracker tracker(notice);
  CBatchReport report;
  report.total = 42;
  report.converted = 40;
  report.failed = 2;
  report.finished = true;
  report.elapsed = CNotificationTracker::kLongBatch;
  tracker.BatchFinished(report);  // not longer: the user waited for it
  report.elapsed = std::chrono::seconds(72);
  tracker.BatchFinished(report);
  ASSERT_TRUE(m_service->WaitForNotices(1));
  ASSERT_EQ(m_service->Notices().size(), 1u) << "a batch of 30 s was noticed";
  const QJsonObject sent = m_service->Notices().front();
  EXPECT_EQ(sent.value("body").toString(), QString::fromUtf8(SummaryLine(report)));
  EXPECT_EQ(sent.value("body").toString(), QStringLiteral("所有操作已完成! OK: 40, 已跳过: 0, 失败: 2, 用时 1:12"));
  EXPECT_EQ(sent.value("summary").toString(), QStringLiteral("音频转换器"));
  EXPECT_EQ(sent.value("app_icon").toString(), QStringLiteral("audiotools-converter"));
}

}  // namespace
