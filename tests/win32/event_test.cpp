// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Checks events through their signalled state: waits with no timeout or a short one show whether a
// signal is kept or used up, and an endless wait in a second thread shows that SetEvent wakes it.
// The last test covers a named event and null handles, which are refused with a failure result.
TEST(Event, AutoResetReleasesOneWaitThenResets) {
  HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(event));
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(event));
}

TEST(Event, WaitIsReleasedBySignalFromAnotherThread) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> released = false;
  std::thread waiter([&] {
    if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) released = true;
  });
  // Gives the waiter time to block. Should it start later, the next check still holds, since
  // nothing has signalled the event yet.
  Sleep(20);
  EXPECT_FALSE(released);
  EXPECT_TRUE(SetEvent(event));
  // Joining first makes the waiter's result final and ends its use of the handle before that is
  // closed.
  waiter.join();
  EXPECT_TRUE(released);
  EXPECT_TRUE(CloseHandle(event));
}

TEST(Event, RefusesWhatItCannotProvide) {
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(nullptr));
}
