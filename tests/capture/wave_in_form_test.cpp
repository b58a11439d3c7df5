// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform probe over the scripted device.
#include "CaptureTestSupport.h"

#include "capture/WaveInForm.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

// Monitor threads of this process, found by their name.
std::size_t MonitorThreads() {
  // Linux lists one directory per thread under /proc/self/task, and its comm file holds the
  // thread's name. A thread that ends between the listing and the read makes getline fail and is
  // not counted.
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == CWaveMonitor::kThreadName) ++count;
  }
  return count;
}

// No monitor thread is listed. A joined thread can stay listed under /proc
// for a moment while the kernel reaps it, so the count may catch up.
bool NoMonitorThread() {
  return WaitUntil([] { return MonitorThreads() == 0; });
}

// The last sample of each block that the probe told of, read in its notice:
// the block a notice is about is already there to read. Notices come one
// after another on the monitor thread, so once a block is listed, every
// notice before it is too.
class NoticeLog {
 public:
  explicit NoticeLog(WaveInForm& form) : m_form(form) {
    form.SetNewBlockNotice([this] {
      std::int16_t last = 0;
      m_form.GetSample(last, 2048);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_blocks.push_back(last);
    });
  }
  // A test that ends early leaves no notice to a log that is gone; whether
  // the probe closed, a destructor has no one to tell.
  ~NoticeLog() { static_cast<void>(m_form.CloseMonitor()); }
  NoticeLog(const NoticeLog&) = delete;
  NoticeLog& operator=(const NoticeLog&) = delete;

  std::vector<std::int16_t> Blocks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks;
  }

  bool WaitForBlockEndingAt(std::int16_t last) const {
    return WaitUntil([&] {
      const std::vector<std::int16_t> blocks = Blocks();
      return std::find(blocks.begin(), blocks.end(), last) != blocks.end();
    });
  }

 private:
  WaveInForm& m_form;
  mutable std::mutex m_mutex;
  std::vector<std::int16_t> m_blocks;
};

class Probe : public testing::Test {
 protected:
  // The device is declared before the probe, so the probe is destroyed first and can still close
  // against a living device. Tests that end with an open probe rely on this order.
  SimDevice device;
  WaveInForm form;
};

}  // namespace

TEST_F(Probe, SampleIndexRunsFromOneTo2048) {
  EXPECT_EQ(form.GetSampleCount(), 2048);
  // 77 is a value the probe would not produce here, so it shows that a refused index leaves the
  // caller's variable untouched, while an accepted one overwrites it even when nothing was
  // recorded.
  std::int16_t sample = 77;
  EXPECT_FALSE(form.GetSample(sample, 0));
  EXPECT_FALSE(form.GetSample(sample, 2049));
  EXPECT_FALSE(form.GetSample(sample, -1));
  EXPECT_EQ(sample, 77);
  EXPECT_TRUE(form.GetSample(sample, 1));
  EXPECT_EQ(sample, 0);  // never filled
  sample = 77;
  EXPECT_TRUE(form.GetSample(sample, 2048));
  EXPECT_EQ(sample, 0);
}

TEST_F(Probe, OpensDeviceZeroInItsOwnFormatAndKeepsTheLatestBlock) {
  ASSERT_TRUE(form.OpenMonitor());
  EXPECT_TRUE(form.IsMonitorOpen());
  ASSERT_TRUE(form.ResumeMonitor());
  ASSERT_EQ(device.sim->OpenFormats().size(), 1u);
  WAVEFORMATEX format = device.sim->OpenFormats()[0];
  EXPECT_EQ(format.nChannels, 1);
  EXPECT_EQ(format.nSamplesPerSec, 11025u);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.nBlockAlign, 2);
  EXPECT_EQ(format.nAvgBytesPerSec, 22050u);

  device.sim->AdvanceFrames(2048);
  std::int16_t first = -1, last = -1;
  ASSERT_TRUE(WaitUntil([&] { return form.GetSample(last, 2048) && last == 2047; }));
  ASSERT_TRUE(form.GetSample(first, 1));
  EXPECT_EQ(first, 0);
  for (std::int32_t index = 1; index <= 2048; ++index) {
    std::int16_t sample;
    ASSERT_TRUE(form.GetSample(sample, index));
    ASSERT_EQ(sample, index - 1);
  }

  // The monitor thread hands the block back: later fills keep arriving.
  ASSERT_TRUE(WaitUntil([&] {
    device.sim->AdvanceFrames(2048);
    std::int16_t sample;
    return form.GetSample(sample, 1) && sample != 0;
  }));
  std::int16_t next;
  ASSERT_TRUE(form.GetSample(next, 1));
  std::int16_t following;
  ASSERT_TRUE(form.GetSample(following, 2));
  EXPECT_EQ(static_cast<std::int16_t>(following - next), 1);

  EXPECT_TRUE(form.CloseMonitor());
  EXPECT_FALSE(form.IsMonitorOpen());
  EXPECT_EQ(device.sim->OpenDeviceCount(), 0u);
  EXPECT_EQ(form.GetSampleCount(), 2048);
  // What the device left in the block stays readable.
  std::int16_t kept, keptNext;
  ASSERT_TRUE(form.GetSample(kept, 1));
  ASSERT_TRUE(form.GetSample(keptNext, 2));
  EXPECT_GE(kept, next);
  EXPECT_EQ(static_cast<std::int16_t>(keptNext - kept), 1);
}

TEST_F(Probe, TellsOfEachNewBlockOnceItCanBeRead) {
  NoticeLog notices(form);
  ASSERT_TRUE(form.OpenMonitor());
  ASSERT_TRUE(form.ResumeMonitor());
  EXPECT_TRUE(notices.Blocks().empty());
  // The block is queued again before the notice, so the next one can follow.
  for (int block = 1; block <= 3; ++block) {
    device.sim->AdvanceFrames(2048);
    ASSERT_TRUE(notices.WaitForBlockEndingAt(static_cast<std::int16_t>(2048 * block - 1))) << block;
  }
  // Part of a block is no new block: the next notice is that of the block
  // it began.
  device.sim->AdvanceFrames(1000);
  device.sim->AdvanceFrames(1048);
  ASSERT_TRUE(notices.WaitForBlockEndingAt(4 * 2048 - 1));
  EXPECT_EQ(notices.Blocks(), (std::vector<std::int16_t>{2047, 4095, 6143, 8191}));

  // The notices come from the monitor thread, which closing joins.
  EXPECT_TRUE(form.CloseMonitor());
  device.sim->AdvanceFrames(4096);
  EXPECT_EQ(notices.Blocks().size(), 4u);
}

TEST_F(Probe, CapturesOnlyBetweenResumeAndPause) {
  NoticeLog notices(form);
  EXPECT_FALSE(form.ResumeMonitor()) << "closed";
  EXPECT_FALSE(form.PauseMonitor()) << "closed";
  ASSERT_TRUE(form.OpenMonitor());
  device.sim->AdvanceFrames(4096);
  std::int16_t last = -1;
  ASSERT_TRUE(form.GetSample(last, 2048));
  EXPECT_EQ(last, 0) << "an opened probe captures nothing yet";

  // The notices come in order: had the frames before the resume been
  // captured, their blocks would come before this one.
  ASSERT_TRUE(form.ResumeMonitor());
  device.sim->AdvanceFrames(2048);
  ASSERT_TRUE(notices.WaitForBlockEndingAt(2047));
  EXPECT_EQ(notices.Blocks(), std::vector<std::int16_t>{2047})
      << "the device's first frames are those after the resume";

  ASSERT_TRUE(form.PauseMonitor());
  device.sim->AdvanceFrames(4096);
  ASSERT_TRUE(form.ResumeMonitor());
  device.sim->AdvanceFrames(2048);
  ASSERT_TRUE(notices.WaitForBlockEndingAt(4095));
  EXPECT_EQ(notices.Blocks(), (std::vector<std::int16_t>{2047, 4095})) << "a paused probe captures nothing";
  EXPECT_TRUE(form.CloseMonitor());
}

TEST_F(Probe, OpeningTwiceLeavesOneMonitorThreadAndOneDevice) {
  EXPECT_TRUE(NoMonitorThread());
  ASSERT_TRUE(form.OpenMonitor());
  EXPECT_TRUE(WaitUntil([] { return MonitorThreads() == 1; }));
  ASSERT_TRUE(form.OpenMonitor());
  EXPECT_TRUE(form.IsMonitorOpen());
  EXPECT_EQ(device.sim->OpenDeviceCount(), 1u);
  // The first thread was joined before the second was made.
  EXPECT_TRUE(WaitUntil([] { return MonitorThreads() == 1; }));
  EXPECT_TRUE(form.CloseMonitor());
  EXPECT_TRUE(NoMonitorThread());
}

TEST_F(Probe, WithoutADeviceStaysClosed) {
  device.sim->SetDeviceCount(0);
  EXPECT_FALSE(form.OpenMonitor());
  EXPECT_FALSE(form.IsMonitorOpen());
  EXPECT_TRUE(NoMonitorThread());
  // Closing is allowed on a probe that never opened, and repeating it still returns true.
  EXPECT_TRUE(form.CloseMonitor());
  EXPECT_TRUE(form.CloseMonitor());
  EXPECT_EQ(form.GetSampleCount(), 2048);
}

TEST_F(Probe, AFailedOpenLeavesItClosedAndClosable) {
  // The scripted failure is used up by one call: the open at the end of this test succeeds without
  // anything being reset.
  device.sim->FailCall(WaveInCall::Open, MMSYSERR_ALLOCATED);
  EXPECT_FALSE(form.OpenMonitor());
  EXPECT_FALSE(form.IsMonitorOpen());
  EXPECT_TRUE(form.CloseMonitor());
  EXPECT_TRUE(NoMonitorThread());
  EXPECT_TRUE(form.OpenMonitor());
}

TEST_F(Probe, DestroyingAnOpenProbeEndsItsThreadAndDevice) {
  {
    // The fixture's own probe stays closed here, so the device and thread counted below can only
    // belong to this one, whose destructor must end them without a call to CloseMonitor.
    WaveInForm other;
    ASSERT_TRUE(other.OpenMonitor());
    ASSERT_TRUE(other.ResumeMonitor());
    device.sim->AdvanceFrames(4096);
  }
  EXPECT_EQ(device.sim->OpenDeviceCount(), 0u);
  EXPECT_TRUE(NoMonitorThread());
}
