// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window tells the desktop, on a private session bus heard by
// the scripted notification service, when a recording is cut off or stops
// for a full disk while the window is behind others.
#include "tests/recorder/RecorderWindowFixture.h"

#include "capture/FreeDiskSpace.h"
#include "tests/support/ScriptedNotificationService.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace {

class RecorderNoticeTest : public RecorderWindowTest {
 protected:
  void SetUp() override {
    RecorderWindowTest::SetUp();
    m_service.emplace();
    ASSERT_TRUE(m_service->Ready()) << "the scripted notification service did not start";
    window->show();
    // The user looks at another window.
    m_other.show();
    m_other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &m_other; }, 5000));
  }
  void ExpectNotice(const QString& body) {
    ASSERT_TRUE(m_service->WaitForNotices(1)) << "no notice";
    const QJsonObject notice = m_service->Notices().front();
    EXPECT_EQ(notice.value("body").toString(), body);
    EXPECT_EQ(notice.value("summary").toString(), QStringLiteral("录音机"));
    EXPECT_EQ(notice.value("app_icon").toString(), QStringLiteral("audiotools-recorder"));
    EXPECT_EQ(notice.value("hints").toObject().value("desktop-entry").toString(), QStringLiteral("recorder"));
  }

  // The disk runs low under the running recording, which the writer finds
  // in its once-a-second measure and the window at its next time tick (the
  // test's or the timer's own, whichever comes first: only one may come
  // after the stop, as in the program).
  void RunOutOfDisk(std::atomic<std::int64_t>& freeBytes) {
    freeBytes = std::int64_t{5} * 16000;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (!window->TimeTimer().IsRunning()) return true;
          Advance(100);
          window->TimeTimer().Tick();
          return !window->TimeTimer().IsRunning();
        },
        10000));
  }

  std::optional<ScriptedNotificationService> m_service;
  QWidget m_other;
};

TEST_F(RecorderNoticeTest, ARecordingCutOffBehindOtherWindowsIsNoticed) {
  Click("录制_按钮");
  AdvanceFrames(8000);
  wave->DisconnectAll();
  ExpectNotice(QStringLiteral("录音已中断"));
}

TEST_F(RecorderNoticeTest, ARecordingStoppedForAFullDiskIsNoticed) {
  std::atomic<std::int64_t> freeBytes{std::int64_t{1} << 40};
  ScopedFreeDiskSpace freeSpace([&freeBytes](int) { return freeBytes.load(); });
  Click("录制_按钮");
  RunOutOfDisk(freeBytes);
  ExpectNotice(QStringLiteral("磁盘空间不足，录音已停止"));
}

// What the user sees happen needs no notice; nor does a recording that ends
// as it should.
TEST_F(RecorderNoticeTest, NothingIsNoticedWhileTheWindowIsActiveNorForAStop) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000));
  Click("录制_按钮");
  AdvanceFrames(8000);
  wave->DisconnectAll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Label("提示标签")->text() == QStringLiteral("录音已中断"); }, 5000));
  // A stop behind other windows: the save dialog asks, and no notice comes.
  m_other.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &m_other; }, 5000));
  dialog->answers.push_back(std::nullopt);
  Click("停止_按钮");
  // The take not saved is let go before the next one.
  takeQuestion->answers.push_back(UnsavedTakeQuestion::Answer::discard);
  // Then one that does come shows that the two before it were not sent.
  std::atomic<std::int64_t> freeBytes{std::int64_t{1} << 40};
  ScopedFreeDiskSpace freeSpace([&freeBytes](int) { return freeBytes.load(); });
  Click("录制_按钮");
  RunOutOfDisk(freeBytes);
  ExpectNotice(QStringLiteral("磁盘空间不足，录音已停止"));
  EXPECT_EQ(m_service->Notices().size(), 1u);
}

}  // namespace
