// SPDX-License-Identifier: GPL-3.0-or-later
// The callback thread of one device: messages in the order posted, and
// deliveries held back while a poster defers them.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/win32_sync.h"
#include "platform/winmm/WaveInCallbackThread.h"

namespace {

struct Received {
  std::mutex mutex;
  std::vector<DWORD_PTR> params;
};

void OnMessage(HWAVEIN, UINT, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  auto* received = reinterpret_cast<Received*>(instance);
  std::lock_guard lock(received->mutex);
  received->params.push_back(param1);
}

std::vector<DWORD_PTR> Params(Received& received) {
  std::lock_guard lock(received.mutex);
  return received.params;
}

TEST(WaveInCallbackThread, WhatIsPostedDuringADeferralComesAfterItInOrder) {
  Received received;
  WaveInCallbackThread thread(nullptr, CALLBACK_FUNCTION, reinterpret_cast<DWORD_PTR>(&OnMessage),
                              reinterpret_cast<DWORD_PTR>(&received));
  {
    WaveInCallbackThread::DeferredDelivery outer(thread);
    {
      WaveInCallbackThread::DeferredDelivery inner(thread);
      thread.Post(WIM_DATA, 1);
    }
    thread.Post(WIM_DATA, 2);
    // Still deferred by the outer one: nothing may arrive, however long.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Params(received).empty());
  }
  thread.WaitUntilDelivered();
  EXPECT_EQ(Params(received), (std::vector<DWORD_PTR>{1, 2}));

  // Without a deferral a message goes at once.
  thread.Post(WIM_DATA, 3);
  thread.WaitUntilDelivered();
  EXPECT_EQ(Params(received), (std::vector<DWORD_PTR>{1, 2, 3}));
  thread.Finish();
}

TEST(WaveInCallbackThread, AnEventIsSignalledWhenTheDeferralEnds) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  {
    WaveInCallbackThread thread(nullptr, CALLBACK_EVENT, reinterpret_cast<DWORD_PTR>(event), 0);
    {
      WaveInCallbackThread::DeferredDelivery deferred(thread);
      thread.Post(WIM_DATA, 1);
      EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // A deferral in which nothing was posted signals nothing.
    { WaveInCallbackThread::DeferredDelivery idle(thread); }
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }
  EXPECT_TRUE(CloseHandle(event));
}

}  // namespace
