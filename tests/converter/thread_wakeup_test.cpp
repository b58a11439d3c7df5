// SPDX-License-Identifier: GPL-3.0-or-later
// CThreadWakeup: a wake from another thread runs the GUI thread's call there,
// after what the waking thread did.
#include "converter/CThreadWakeup.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadWakeup, AWakeFromAnotherThreadRunsTheCallOnTheGuiThread) {
  EnsureApplication();
  int calls = 0;
  std::thread::id calledOn;
  int seenByCall = 0;
  int written = 0;  // written by the waking thread before it wakes, read by the call
  CThreadWakeup wakeup([&] {
    ++calls;
    calledOn = std::this_thread::get_id();
    seenByCall = written;
  });
  EXPECT_FALSE(RunEventsUntil([&] { return calls > 0; }, std::chrono::milliseconds(50))) << "called without a wake";

  // Joined only after the call: the wake alone orders the write before it.
  std::thread waker([&] {
    written = 42;
    wakeup.Wake();
  });
  const bool called = RunEventsUntil([&] { return calls > 0; });
  waker.join();
  ASSERT_TRUE(called);
  EXPECT_EQ(calledOn, std::this_thread::get_id());
  EXPECT_EQ(seenByCall, 42);

  calls = 0;
  wakeup.Wake();
  wakeup.Wake();
  ASSERT_TRUE(RunEventsUntil([&] { return calls > 0; }));
  EXPECT_FALSE(RunEventsUntil([&] { return calls > 1; }, std::chrono::milliseconds(50))) << "two close wakes, one call";
}

}  // namespace
