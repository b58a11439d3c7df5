// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer's notifications over the scripted backend: what a handle opened
// with a callback hears, on which thread, how often, and that it stops at
// mixerClose.
#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/mixer.h"
#include "platform/winmm/sim/SimMixerBackend.h"
#include "tests/mixer/MixerNoticeLog.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// Drives mixer notifications from a simulated backend to a logging callback and checks what
// arrives. A change enters either through mixerSetControlDetails or through ReportChange on the
// backend, and reaches the log on a thread other than the test's. Tests therefore wait on the log
// before comparing its contents. Hold and Release block the callback at a known point, which makes
// queueing, merging and closing repeatable.
constexpr DWORD kDestination = 0xFFFF0000;
constexpr DWORD kMicrophone = 0x101;
constexpr DWORD kStereoMix = 0x201;

class MixerNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_backend->SetTopology(SimWaveInMixer({
        SimSourceLine(kMicrophone, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 40000),
        SimSourceLine(kStereoMix, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 30000),
    }));
  }

  // The callback and the log's instance value both travel as plain integers, so the log has to
  // outlive the open handle. Tests close the handle before they return.
  MMRESULT OpenWithCallback(HMIXER& handle) {
    return mixerOpen(&handle, 0, reinterpret_cast<DWORD_PTR>(&MixerNoticeLog::Proc), m_log.Instance(),
                     CALLBACK_FUNCTION);
  }

  // Sets the volume of `line` through `handle` to `value` on every channel.
  static MMRESULT SetVolume(HMIXER handle, DWORD line, DWORD value) {
    MIXERCONTROLDETAILS_UNSIGNED volume{value};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = line;  // a source's VOLUME control has the line's id
    // One channel with one value sets the line uniformly, whatever its real channel count.
    details.cChannels = 1;
    details.cbDetails = sizeof volume;
    details.paDetails = &volume;
    return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(handle), &details, MIXER_OBJECTF_HMIXER);
  }

  // Declared before m_scope, whose initializer uses it; swapping the two would hand over an empty
  // pointer.
  std::shared_ptr<SimMixerBackend> m_backend = std::make_shared<SimMixerBackend>();
  ScopedMixerBackend m_scope{m_backend};
  MixerNoticeLog m_log;
};

TEST_F(MixerNoticesTest, OnlyAFunctionCanBeCalledBack) {
  HMIXER handle = nullptr;
  EXPECT_EQ(mixerOpen(&handle, 0, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);
  // The callback value is nonzero here, so the refusal comes from the kind of callback and not
  // from a missing one as above.
  for (DWORD kind : {CALLBACK_WINDOW, CALLBACK_THREAD, CALLBACK_EVENT})
    EXPECT_EQ(mixerOpen(&handle, 0, 0x1234, 0, kind), MMSYSERR_INVALFLAG) << kind;
  EXPECT_EQ(handle, nullptr);
}

TEST_F(MixerNoticesTest, ChangesOfThisProgramAndOfAnotherAreHeardWithTheHandle) {
  HMIXER handle = nullptr;
  ASSERT_EQ(OpenWithCallback(handle), MMSYSERR_NOERROR);
  // This handle has no callback. The change made through it is still heard by the other one, and
  // the notice names the listening handle, not the one that made the change.
  HMIXER quiet = nullptr;
  ASSERT_EQ(mixerOpen(&quiet, 0, 0, 0, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(SetVolume(quiet, kStereoMix, 1000), MMSYSERR_NOERROR);
  m_backend->ReportChange(MM_MIXM_LINE_CHANGE, kDestination);
  // The line change is reported last, so once it is logged the control change before it is in the
  // log too.
  ASSERT_TRUE(m_log.WaitFor([](const auto& notice) { return notice.message == MM_MIXM_LINE_CHANGE; }));
  EXPECT_EQ(m_log.Notices(), (std::vector<MixerNoticeLog::Notice>{{handle, MM_MIXM_CONTROL_CHANGE, kStereoMix},
                                                                  {handle, MM_MIXM_LINE_CHANGE, kDestination}}));
  EXPECT_EQ(mixerClose(quiet), MMSYSERR_NOERROR);
  EXPECT_EQ(mixerClose(handle), MMSYSERR_NOERROR);
}

TEST_F(MixerNoticesTest, AChangeReportedAgainBeforeItsDeliveryIsDeliveredOnce) {
  HMIXER handle = nullptr;
  // Has to come before the first report, or the callback could return before the others have
  // queued up.
  m_log.Hold();
  ASSERT_EQ(OpenWithCallback(handle), MMSYSERR_NOERROR);
  m_backend->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicrophone);
  // The callback now holds the first; these wait behind it.
  ASSERT_TRUE(m_log.WaitForCount(1));
  // Ten reports shrink to two deliveries, in the order each change was first queued: stereo mix,
  // then microphone. The microphone is delivered again because its earlier notice had already left
  // the queue, which makes three in all.
  for (int i = 0; i < 5; ++i) {
    m_backend->ReportChange(MM_MIXM_CONTROL_CHANGE, kStereoMix);
    m_backend->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicrophone);
  }
  m_log.Release();
  ASSERT_TRUE(m_log.WaitForCount(3));
  EXPECT_EQ(m_log.Notices(), (std::vector<MixerNoticeLog::Notice>{{handle, MM_MIXM_CONTROL_CHANGE, kMicrophone},
                                                                  {handle, MM_MIXM_CONTROL_CHANGE, kStereoMix},
                                                                  {handle, MM_MIXM_CONTROL_CHANGE, kMicrophone}}));
  EXPECT_EQ(mixerClose(handle), MMSYSERR_NOERROR);
}

TEST_F(MixerNoticesTest, TheCallbackMayUseTheMixerButNotCloseIt) {
  HMIXER handle = nullptr;
  struct Inside {
    std::thread::id thread;
    std::vector<MMRESULT> results;
  };
  std::promise<Inside> done;
  // Runs on the notifying thread, so results go back through the promise and are checked on the
  // test's thread.
  m_log.CallInside([&](HMIXER named) {
    Inside inside{std::this_thread::get_id(), {}};
    MIXERLINEA destination{};
    destination.cbStruct = sizeof destination;
    destination.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    inside.results.push_back(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(named), &destination,
                                               MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE));
    // mixerClose waits for a callback under way, so from inside one it would be waiting for
    // itself. It reports a busy handle instead, and the handle stays open for the real close
    // below.
    inside.results.push_back(mixerClose(named));
    done.set_value(inside);
  });
  ASSERT_EQ(OpenWithCallback(handle), MMSYSERR_NOERROR);
  ASSERT_EQ(SetVolume(handle, kMicrophone, 500), MMSYSERR_NOERROR);
  std::future<Inside> inside = done.get_future();
  // The time limit turns a callback that does not come into a failure instead of a hang.
  ASSERT_EQ(inside.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const Inside seen = inside.get();
  EXPECT_EQ(seen.results, (std::vector<MMRESULT>{MMSYSERR_NOERROR, MMSYSERR_HANDLEBUSY}));
  EXPECT_NE(seen.thread, std::this_thread::get_id());
  // The function refers to locals of this test and a promise can be fulfilled once, so it is taken
  // out before anything else can run it.
  m_log.CallInside(nullptr);
  EXPECT_EQ(mixerClose(handle), MMSYSERR_NOERROR);
}

TEST_F(MixerNoticesTest, NothingIsHeardAfterMixerClose) {
  HMIXER handle = nullptr;
  m_log.Hold();
  ASSERT_EQ(OpenWithCallback(handle), MMSYSERR_NOERROR);
  m_backend->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicrophone);
  ASSERT_TRUE(m_log.WaitForCount(1));
  m_backend->ReportChange(MM_MIXM_CONTROL_CHANGE, kStereoMix);
  // The close waits for the callback under way, and drops what waits behind it.
  std::thread release([this] {
    // mixerClose blocks the test's thread, so another thread has to release the callback. The
    // pause lets the close begin while the stereo mix notice is still queued; released earlier,
    // that notice could be delivered and the count would be 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_log.Release();
  });
  EXPECT_EQ(mixerClose(handle), MMSYSERR_NOERROR);
  release.join();
  m_backend->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicrophone);
  EXPECT_EQ(m_log.Notices().size(), 1u);
}

}  // namespace
