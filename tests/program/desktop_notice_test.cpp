// SPDX-License-Identifier: GPL-3.0-or-later
// A window's desktop notification on a private session bus, to a scripted
// notification service: what it sends (the program, its icon, the text, an
// action that brings the window back), that nothing is sent while the
// window is active, that the action raises the window, and that without a
// service nothing is sent and nothing breaks.
#include "program/DesktopNotice.h"
#include "tests/support/RunEventsUntil.h"
#include "tests/support/ScriptedNotificationService.h"

#include <QApplication>
#include <QJsonArray>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

bool Activate(QWidget& widget) {
  widget.show();
  widget.activateWindow();
  return RunEventsUntil([&] { return QApplication::activeWindow() == &widget; });
}

class DesktopNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_service.emplace();
    ASSERT_TRUE(m_service->Ready()) << "the scripted notification service did not start";
    m_window.setWindowTitle(QStringLiteral("window"));
    m_window.show();
    // Another window has the user's attention.
    ASSERT_TRUE(Activate(m_other));
  }

  std::optional<ScriptedNotificationService> m_service;
  QWidget m_window;
  QWidget m_other;
  DesktopNotice m_notice{m_window,
                         {QStringLiteral("音频转换器"), QStringLiteral("audiotools-converter"),
                          QStringLiteral("converter"), QStringLiteral("显示窗口")}};
};

TEST_F(DesktopNoticeTest, TellsTheServiceWithTheProgramsIconAndAnActionToShowTheWindow) {
  EXPECT_TRUE(m_notice.Tell(QStringLiteral("音频转换器"), QStringLiteral("所有操作已完成! OK: 40, 失败: 2")));
  ASSERT_TRUE(m_service->WaitForNotices(1));
  const QJsonObject notice = m_service->Notices().front();
  EXPECT_EQ(notice.value("app_name").toString(), QStringLiteral("音频转换器"));
  EXPECT_EQ(notice.value("app_icon").toString(), QStringLiteral("audiotools-converter"));
  EXPECT_EQ(notice.value("summary").toString(), QStringLiteral("音频转换器"));
  EXPECT_EQ(notice.value("body").toString(), QStringLiteral("所有操作已完成! OK: 40, 失败: 2"));
  EXPECT_EQ(notice.value("actions").toArray(), QJsonArray({"default", QStringLiteral("显示窗口")}));
  EXPECT_EQ(notice.value("hints").toObject().value("desktop-entry").toString(), QStringLiteral("converter"));
  EXPECT_EQ(notice.value("replaces_id").toInt(), 0);
}

// Only a notice of a window the user is not looking at; a newer notice
// takes the place of the one before.
TEST_F(DesktopNoticeTest, SendsNothingWhileTheWindowIsActiveAndReplacesItsLastNotice) {
  ASSERT_TRUE(Activate(m_window));
  EXPECT_FALSE(m_notice.Tell(QStringLiteral("音频转换器"), QStringLiteral("first")));
  ASSERT_TRUE(Activate(m_other));
  EXPECT_TRUE(m_notice.Tell(QStringLiteral("音频转换器"), QStringLiteral("second")));
  ASSERT_TRUE(m_service->WaitForNotices(1));
  // The service's id has come back before the next notice.
  ASSERT_TRUE(RunEventsUntil([&] { return m_notice.Showing() != 0; }));
  EXPECT_TRUE(m_notice.Tell(QStringLiteral("音频转换器"), QStringLiteral("third")));
  ASSERT_TRUE(m_service->WaitForNotices(2));
  const std::vector<QJsonObject>& notices = m_service->Notices();
  ASSERT_EQ(notices.size(), 2u) << "the active window's notice was sent";
  EXPECT_EQ(notices[0].value("body").toString(), QStringLiteral("second"));
  EXPECT_EQ(notices[1].value("body").toString(), QStringLiteral("third"));
  EXPECT_EQ(notices[1].value("replaces_id").toInt(), notices[0].value("id").toInt());
}

// The user clicks the notice: the window comes back, from the taskbar too.
TEST_F(DesktopNoticeTest, TheNoticesActionBringsTheWindowBack) {
  m_window.showMinimized();
  ASSERT_TRUE(m_notice.Tell(QStringLiteral("录音机"), QStringLiteral("录音已中断")));
  ASSERT_TRUE(m_service->WaitForNotices(1));
  const unsigned id = static_cast<unsigned>(m_service->Notices().front().value("id").toInt());
  ASSERT_TRUE(RunEventsUntil([&] { return m_notice.Showing() == id; }));
  // A click on another program's notice, or another action, does nothing.
  // The service signals before it answers, and the bus keeps the order: by
  // the answer, the signal waits in the event queue.
  ASSERT_TRUE(m_service->InvokeAction(id + 100, QStringLiteral("default")));
  ASSERT_TRUE(m_service->InvokeAction(id, QStringLiteral("other")));
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_window.isMinimized());
  ASSERT_TRUE(m_service->InvokeAction(id, QStringLiteral("default")));
  EXPECT_TRUE(RunEventsUntil([&] { return QApplication::activeWindow() == &m_window && !m_window.isMinimized(); }))
      << "the window did not come back";
}

TEST_F(DesktopNoticeTest, WithoutAServiceNothingIsSentAndNothingBreaks) {
  m_service->Stop();
  EXPECT_FALSE(m_notice.Tell(QStringLiteral("音频转换器"), QStringLiteral("nobody hears this")));
  // A service that comes later hears the next one.
  m_service.emplace();
  ASSERT_TRUE(m_service->Ready());
  EXPECT_TRUE(m_notice.Tell(QStringLiteral("音频转换器"), QStringLiteral("now")));
  ASSERT_TRUE(m_service->WaitForNotices(1));
  EXPECT_EQ(m_service->Notices().front().value("body").toString(), QStringLiteral("now"));
}

}  // namespace
