// SPDX-License-Identifier: GPL-3.0-or-later
// The wave-input functions over the scripted device: argument and handle
// checks, header flags, buffer order, stop/reset/position rules, callbacks,
// and the device's failure switches.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <numeric>
#include <string>
#include <thread>

#include "WaveInTestSupport.h"
#include "platform/win32/win32_sync.h"
#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimWaveInBackend.h"

namespace {

// Size argument for the header calls. The device refuses a size one byte smaller with
// MMSYSERR_INVALPARAM, as RefusesNullAndShortRecords checks.
constexpr UINT kHdr = sizeof(WAVEHDR);

// Each test gets a fresh simulated device behind the waveIn functions and a log that receives the
// callbacks. Unless a test calls SetClock, captured time moves only through AdvanceFrames, so byte
// counts and message order are exact. The signal numbers its frames from 0, which lets a test read
// from a buffer which frame landed where. A test must get its queued buffers back, by filling
// them, by waveInReset or by a disconnect, before waveInClose succeeds.
class SimWaveIn : public ::testing::Test {
 protected:
  // Opens device 0 with the log as its callback.
  HWAVEIN Open(const WAVEFORMATEX& format) {
    HWAVEIN device = nullptr;
    // EXPECT is used because ASSERT cannot return from a function with a result. After a failed
    // open the test goes on with whatever handle the call left behind.
    EXPECT_EQ(waveInOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&CallbackLog::Proc), log.Instance(),
                         CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    return device;
  }
  // Header and data stay owned by the caller and must outlive the time in the queue. A failed
  // ASSERT leaves only this helper, not the calling test.
  void Queue(HWAVEIN device, CaptureBuffer& buffer) {
    ASSERT_EQ(waveInPrepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  }
  // Bytes captured since the device was opened or last reset. For stereo16 one frame is 4 bytes,
  // so 100 frames read as 400.
  DWORD Position(HWAVEIN device) {
    MMTIME time{};
    time.wType = TIME_BYTES;
    EXPECT_EQ(waveInGetPosition(device, &time, sizeof(MMTIME)), MMSYSERR_NOERROR);
    return time.u.cb;
  }

  // Declaration order matters: the backend must exist before it is installed, and since members
  // are destroyed in reverse, the log goes first, then the installation, then this reference to
  // the backend.
  std::shared_ptr<SimWaveInBackend> sim = std::make_shared<SimWaveInBackend>();
  ScopedWaveInBackend installed{sim};
  CallbackLog log;
  const WAVEFORMATEX stereo16 = PcmFormat(2, 44100, 16);
};

TEST_F(SimWaveIn, RefusesNullAndForeignHandles) {
  int foreign = 0;
  // Neither the address of an int nor the value 1 points at a device, so a handle has to be
  // checked against the known ones before anything is read through it.
  for (HWAVEIN handle : {static_cast<HWAVEIN>(nullptr), reinterpret_cast<HWAVEIN>(&foreign),
                         reinterpret_cast<HWAVEIN>(static_cast<std::uintptr_t>(1))}) {
    CaptureBuffer buffer(64);
    MMTIME time{};
    EXPECT_EQ(waveInPrepareHeader(handle, &buffer.header, kHdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInAddBuffer(handle, &buffer.header, kHdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInUnprepareHeader(handle, &buffer.header, kHdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStart(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStop(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInGetPosition(handle, &time, sizeof(MMTIME)), MMSYSERR_INVALHANDLE);
    // A refused prepare must leave the header untouched; a stray WHDR_PREPARED here would mean the
    // header was changed before the handle was checked.
    EXPECT_EQ(buffer.header.dwFlags, 0u);
  }
}

TEST_F(SimWaveIn, AClosedHandleIsNoLongerKnown) {
  HWAVEIN device = Open(stereo16);
  ASSERT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInStart(device), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInClose(device), MMSYSERR_INVALHANDLE);
  // The second close must not count the device down again; the count is exactly zero after one
  // open and one successful close.
  EXPECT_EQ(sim->OpenDeviceCount(), 0u);
}

TEST_F(SimWaveIn, RefusesNullAndShortRecords) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer buffer(64);
  MMTIME time{};
  EXPECT_EQ(waveInPrepareHeader(device, nullptr, kHdr), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInAddBuffer(device, nullptr, kHdr), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInUnprepareHeader(device, nullptr, kHdr), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInPrepareHeader(device, &buffer.header, kHdr - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInGetPosition(device, nullptr, sizeof(MMTIME)), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInGetPosition(device, &time, sizeof(MMTIME) - 1), MMSYSERR_INVALPARAM);
  // A length without a data pointer: the size argument is right and the header is not null, so
  // only the missing lpData can cause the refusal.
  WAVEHDR noData{};
  noData.dwBufferLength = 64;
  EXPECT_EQ(waveInPrepareHeader(device, &noData, kHdr), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInOpen(nullptr, 0, &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
  HWAVEIN other = nullptr;
  EXPECT_EQ(waveInOpen(&other, 0, nullptr, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
  // CALLBACK_EVENT needs an event handle in the callback argument, and 0 is not one.
  EXPECT_EQ(waveInOpen(&other, 0, &stereo16, 0, 0, CALLBACK_EVENT), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveInOpen(&other, 0, &stereo16, 0, 0, 0x00800000), MMSYSERR_INVALFLAG);
  EXPECT_EQ(waveInOpen(&other, 0, &stereo16, 0, 0, CALLBACK_WINDOW), MMSYSERR_NOTSUPPORTED);
  // Holds after four refused opens, so none of them handed out a handle.
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, AcceptsOnlyTheSupportedPcmFormats) {
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    MMRESULT expected;
  };
  // Takes the format by value and returns the changed copy, so a case can break one field of an
  // otherwise valid format.
  auto with = [](WAVEFORMATEX format, auto change) {
    change(format);
    return format;
  };
  const Case cases[] = {
      {"mono 8-bit 8000", PcmFormat(1, 8000, 8), MMSYSERR_NOERROR},
      {"stereo 16-bit 48000", PcmFormat(2, 48000, 16), MMSYSERR_NOERROR},
      {"mono 16-bit 11025", PcmFormat(1, 11025, 16), MMSYSERR_NOERROR},
      {"rate below 8000", PcmFormat(1, 7999, 16), WAVERR_BADFORMAT},
      {"rate above 48000", PcmFormat(2, 48001, 16), WAVERR_BADFORMAT},
      {"three channels", PcmFormat(3, 44100, 16), WAVERR_BADFORMAT},
      {"no channel", PcmFormat(0, 44100, 16), WAVERR_BADFORMAT},
      {"24 bits", PcmFormat(2, 44100, 24), WAVERR_BADFORMAT},
      {"not PCM", with(PcmFormat(2, 44100, 16), [](WAVEFORMATEX& f) { f.wFormatTag = 3; }), WAVERR_BADFORMAT},
      {"block align off", with(PcmFormat(2, 44100, 16), [](WAVEFORMATEX& f) { f.nBlockAlign = 2; }), WAVERR_BADFORMAT},
      {"byte rate off", with(PcmFormat(1, 8000, 8), [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 16000; }),
       WAVERR_BADFORMAT},
  };
  // Each format goes through a query and then a real open, and both must agree. The consistency
  // cases fail on derived fields: stereo 16-bit needs a block align of 2 * 16 / 8 = 4, not 2, and
  // mono 8-bit at 8000 needs 8000 bytes a second, not 16000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A query opens nothing, so the handle pointer may be null here, while a real open with a null
    // pointer is refused.
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &c.format, 0, 0, WAVE_FORMAT_QUERY), c.expected);
    HWAVEIN device = nullptr;
    EXPECT_EQ(waveInOpen(&device, 0, &c.format, 0, 0, CALLBACK_NULL), c.expected);
    EXPECT_EQ(device != nullptr, c.expected == MMSYSERR_NOERROR);
    if (device != nullptr) {
      EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
    }
  }
  EXPECT_EQ(sim->OpenDeviceCount(), 0u);
}

TEST_F(SimWaveIn, DeviceIdsFollowTheDeviceCount) {
  // With two devices the valid ids are 0 and 1, so id 2 is the first one out of range, for a query
  // as well as for an open.
  sim->SetDeviceCount(2);
  EXPECT_EQ(waveInGetNumDevs(), 2u);
  HWAVEIN device = nullptr;
  EXPECT_EQ(waveInOpen(&device, 2, &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInOpen(nullptr, 2, &stereo16, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInOpen(&device, 1, &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);

  sim->SetDeviceCount(0);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  // WAVE_MAPPER picks among existing devices, so with none present it is refused like a bad id.
  EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  // The variable still held the handle closed above, so this passes only if the failed open writes
  // null through the pointer.
  EXPECT_EQ(device, nullptr);
}

TEST_F(SimWaveIn, HeaderFlagsFollowTheBufferThroughTheDevice) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer buffer(4096);
  // Adding requires a prepare first, and this refusal must leave the header usable for the steps
  // below.
  EXPECT_EQ(waveInAddBuffer(device, &buffer.header, kHdr), WAVERR_UNPREPARED);
  EXPECT_EQ(waveInUnprepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR) << "never prepared: no effect";

  ASSERT_EQ(waveInPrepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED);
  EXPECT_EQ(waveInPrepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR) << "again: no effect";
  ASSERT_EQ(waveInAddBuffer(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  EXPECT_EQ(waveInAddBuffer(device, &buffer.header, kHdr), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInUnprepareHeader(device, &buffer.header, kHdr), WAVERR_STILLPLAYING);
  // A queued buffer blocks the close, and the refusal leaves the device open and working, since
  // the same handle is started next.
  EXPECT_EQ(waveInClose(device), WAVERR_STILLPLAYING);

  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // 1024 frames of 4 bytes fill the 4096 bytes exactly. On return WHDR_INQUEUE goes and WHDR_DONE
  // comes, while WHDR_PREPARED stays until the unprepare.
  sim->AdvanceFrames(1024);
  EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED | WHDR_DONE);
  EXPECT_EQ(buffer.header.dwBytesRecorded, 4096u);
  EXPECT_EQ(waveInUnprepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  EXPECT_EQ(buffer.header.dwFlags, WHDR_DONE);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, PreparingAgainAfterTheFlagsWereClearedMarksTheHeaderPrepared) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer buffer(4096);
  ASSERT_EQ(waveInPrepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  // The application wipes the flags while the device may still remember the header as prepared.
  // Preparing again must set WHDR_PREPARED anew and not stop at that memory, or the flag check
  // below would fail.
  buffer.header.dwFlags = 0;
  ASSERT_EQ(waveInPrepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED);
  EXPECT_EQ(waveInAddBuffer(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  // The device was never started; reset still hands back the queued buffer, which the unprepare
  // and the close both need.
  EXPECT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, AHeaderPreparedForAnotherDeviceIsUnpreparedHere) {
  HWAVEIN first = Open(stereo16);
  HWAVEIN second = Open(stereo16);
  CaptureBuffer buffer(4096);
  ASSERT_EQ(waveInPrepareHeader(first, &buffer.header, kHdr), MMSYSERR_NOERROR);
  // The header carries WHDR_PREPARED at this point, so the flag alone does not decide: preparation
  // belongs to the device that did it.
  EXPECT_EQ(waveInAddBuffer(second, &buffer.header, kHdr), WAVERR_UNPREPARED);
  ASSERT_EQ(waveInAddBuffer(first, &buffer.header, kHdr), MMSYSERR_NOERROR);
  // While the header waits in the first device's queue, no other device may take it over.
  EXPECT_EQ(waveInPrepareHeader(second, &buffer.header, kHdr), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInReset(first), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(first, &buffer.header, kHdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(first), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(second), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, BuffersFillInOrderWithTheSignalAndCallBackInOrder) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096), b(4096), c(4096);
  Queue(device, a);
  Queue(device, b);
  Queue(device, c);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  sim->AdvanceFrames(3 * 1024);
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInClose(device), MMSYSERR_NOERROR);

  std::vector<CallbackLog::Message> messages = log.Messages();
  // One open, three data and one close message. The reset adds none, because all three buffers
  // were already full and returned.
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[0].message, WIM_OPEN);
  EXPECT_EQ(messages[1].header, &a.header);
  EXPECT_EQ(messages[2].header, &b.header);
  EXPECT_EQ(messages[3].header, &c.header);
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(messages[i].message, WIM_DATA);
    // The flags are those the log noted with the message, so WHDR_DONE must be set and
    // WHDR_INQUEUE cleared by the time the callback sees the buffer.
    EXPECT_EQ(messages[i].flags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  }
  EXPECT_EQ(messages[4].message, WIM_CLOSE);
  EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<BYTE*>(a.data.data()), 4), 0u);
  EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<BYTE*>(b.data.data()), 4), 1024u);
  // Offset 4092 is the last 4-byte frame of the third buffer: 2 * 1024 + 1023 = 3071. Together
  // with 0 and 1024 above it shows no gap between buffers.
  EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<BYTE*>(c.data.data() + 4092), 4), 3071u);
}

TEST_F(SimWaveIn, StopReturnsTheBufferBeingFilledAndKeepsTheRest) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096), b(4096);
  Queue(device, a);
  Queue(device, b);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  sim->AdvanceFrames(100);
  EXPECT_EQ(Position(device), 400u) << "counts the buffer being filled";
  ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  ASSERT_EQ(log.DataCount(), 1u) << "returned before waveInStop returns";
  EXPECT_EQ(a.header.dwBytesRecorded, 400u);
  EXPECT_TRUE(a.header.dwFlags & WHDR_DONE);
  EXPECT_TRUE(b.header.dwFlags & WHDR_INQUEUE);

  // The stopped device must neither fill b nor move its signal on; the restart below finds frame
  // 100 next, not 5100.
  sim->AdvanceFrames(5000);
  EXPECT_EQ(Position(device), 400u) << "nothing captured while stopped";
  ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  EXPECT_EQ(log.DataCount(), 1u) << "an empty buffer stays queued";

  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  sim->AdvanceFrames(10);
  // The position runs on across a stop: 400 bytes from before plus 10 * 4. Only a reset sets it
  // back to zero.
  EXPECT_EQ(Position(device), 440u);
  EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<BYTE*>(b.data.data()), 4), 100u) << "continues where it stopped";
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, ResetReturnsEveryBufferAndRewindsThePosition) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096), b(4096), c(4096);
  Queue(device, a);
  Queue(device, b);
  Queue(device, c);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // 1034 frames fill a with 4096 bytes and put 10 * 4 = 40 into b, so reset meets a returned, a
  // partly filled and an untouched buffer. Both queued ones come back, the untouched one with 0
  // bytes.
  sim->AdvanceFrames(1024 + 10);
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  std::vector<CallbackLog::Message> messages = log.Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1].bytesRecorded, 4096u);
  EXPECT_EQ(messages[2].bytesRecorded, 40u);
  EXPECT_EQ(messages[3].bytesRecorded, 0u);
  for (CaptureBuffer* buffer : {&a, &b, &c}) EXPECT_EQ(buffer->header.dwFlags, WHDR_PREPARED | WHDR_DONE);
  EXPECT_EQ(Position(device), 0u);
  sim->AdvanceFrames(100);
  EXPECT_EQ(Position(device), 0u) << "reset also stops";
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, PositionAnswersInTheUnitAsked) {
  HWAVEIN device = Open(PcmFormat(1, 8000, 16));
  CaptureBuffer buffer(16000);
  Queue(device, buffer);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // Mono 16-bit has 2 bytes a frame, so 4000 frames are 8000 bytes, and at 8000 frames a second
  // 500 ms. That is half the buffer, so nothing is returned yet.
  sim->AdvanceFrames(4000);
  struct Case {
    UINT asked;
    UINT answered;
    DWORD value;
  };
  // A unit the device does not offer is no error: TIME_SMPTE is answered in bytes and wType is
  // rewritten to say so. Callers must read wType after the call.
  for (const Case& c : {Case{TIME_BYTES, TIME_BYTES, 8000}, Case{TIME_SAMPLES, TIME_SAMPLES, 4000},
                        Case{TIME_MS, TIME_MS, 500}, Case{TIME_SMPTE, TIME_BYTES, 8000}}) {
    MMTIME time{};
    time.wType = c.asked;
    ASSERT_EQ(waveInGetPosition(device, &time, sizeof(MMTIME)), MMSYSERR_NOERROR);
    EXPECT_EQ(time.wType, c.answered);
    // The byte, sample and millisecond values are DWORDs sharing the start of the union, so cb
    // reads each of them.
    EXPECT_EQ(time.u.cb, c.value);
  }
  waveInReset(device);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, TheCallbackMayRequeueAndNothingIsLostOrRepeated) {
  log.StartRequeueing();
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096), b(4096);
  Queue(device, a);
  Queue(device, b);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  for (int step = 0; step < 50; ++step) {
    // 333 does not divide the 1024 frames of a buffer, so buffer ends fall inside steps. The stops
    // at steps 3, 10, 17 and so on also cut buffers short, and the callback queues them again.
    sim->AdvanceFrames(333);
    if (step % 7 == 3) {
      ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
      sim->AdvanceFrames(1000);
      ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    }
  }
  // Must come before the reset, or the callback would queue the buffers again as reset hands them
  // back, and the close would find them still queued.
  log.StopRequeueing();
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(sim->DroppedFrames(), 0u);
  std::vector<std::uint32_t> frames = FrameNumbers(log.Captured(), 4);
  // Only the 50 * 333 = 16650 frames advanced while running count, not the 1000 given during each
  // stop. The loop below then finds any lost, repeated or swapped frame by its number.
  ASSERT_EQ(frames.size(), 50u * 333u);
  for (std::uint32_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], i);
  for (CaptureBuffer* buffer : {&a, &b}) waveInUnprepareHeader(device, &buffer->header, kHdr);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, FramesWithNoBufferQueuedAreDroppedAndNotCounted) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(400);
  Queue(device, a);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // 400 bytes hold 100 frames; the other 50 find an empty queue. They go into DroppedFrames and
  // not into the position.
  sim->AdvanceFrames(150);
  EXPECT_EQ(Position(device), 400u);
  EXPECT_EQ(sim->DroppedFrames(), 50u);
  waveInReset(device);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, AnObserverHearsWhatTheBuffersGotWhatWasLostAndTheLoss) {
  auto observer = std::make_shared<ObserverLog>();
  HWAVEIN device;
  {
    // The observer is attached at open and stays with that device: the scope ends before any
    // capture, yet the events still arrive.
    WaveInObserverScope scope(observer);
    device = Open(stereo16);
  }
  HWAVEIN unobserved = Open(stereo16);
  CaptureBuffer a(400), b(4096);
  Queue(device, a);
  Queue(unobserved, b);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(unobserved), MMSYSERR_NOERROR);
  // Both devices move together. The observed one stores 100 frames and loses 50, while the other
  // stores 150, which would show in the observer's data if the two were mixed up.
  sim->AdvanceFrames(150);
  sim->DisconnectAll();
  EXPECT_EQ(observer->Events(), (std::vector<std::string>{"opened 2x44100", "failed"}));
  std::vector<std::uint32_t> bufferFrames(100);
  std::iota(bufferFrames.begin(), bufferFrames.end(), 0u);
  EXPECT_EQ(FrameNumbers(observer->Captured(), 4), bufferFrames)
      << "what the buffer got, and nothing of the other device";
  EXPECT_EQ(observer->LostBytes(), 50u * 4) << "the 50 frames that found no buffer";
  // No reset is needed first, since the disconnect already returned the queued buffers.
  for (HWAVEIN open : {device, unobserved}) EXPECT_EQ(waveInClose(open), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, AnOverrunLosesItsFramesAndTheSignalGoesOnAfterThem) {
  auto observer = std::make_shared<ObserverLog>();
  HWAVEIN device;
  {
    WaveInObserverScope scope(observer);
    device = Open(stereo16);
  }
  CaptureBuffer a(400), b(400);
  Queue(device, a);
  sim->OverrunAll(30);
  EXPECT_EQ(observer->LostBytes(), 0u) << "a stopped device loses nothing";
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  sim->AdvanceFrames(40);
  // Frames 40 to 69 are lost although a still has room: an overrun uses up frame numbers without
  // storing anything.
  sim->OverrunAll(30);
  // Buffer a has room for 60 more frames, so without b the last 40 of the coming 100 would be lost
  // too and raise LostBytes above 120.
  Queue(device, b);
  sim->AdvanceFrames(100);
  EXPECT_EQ(observer->LostBytes(), 30u * 4);
  std::vector<std::uint32_t> expected(140);
  std::iota(expected.begin(), expected.begin() + 40, 0u);
  // After 0 to 39 the signal resumes at 70 and runs to 169, giving 140 frames over both buffers.
  std::iota(expected.begin() + 40, expected.end(), 70u);
  EXPECT_EQ(FrameNumbers(observer->Captured(), 4), expected);
  waveInReset(device);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, TheInnermostObserverScopeCounts) {
  auto outer = std::make_shared<ObserverLog>();
  auto inner = std::make_shared<ObserverLog>();
  std::vector<HWAVEIN> devices;
  {
    WaveInObserverScope outerScope(outer);
    devices.push_back(Open(PcmFormat(1, 8000, 16)));
    {
      WaveInObserverScope innerScope(inner);
      devices.push_back(Open(PcmFormat(2, 22050, 16)));
    }
    // Opened after the inner scope has ended, so the outer observer must be back in force. The
    // three different formats tell the devices apart in the events.
    devices.push_back(Open(PcmFormat(1, 11025, 8)));
  }
  EXPECT_EQ(outer->Events(), (std::vector<std::string>{"opened 1x8000", "opened 1x11025"}));
  EXPECT_EQ(inner->Events(), (std::vector<std::string>{"opened 2x22050"}));
  EXPECT_EQ(WaveInObserverScope::Current(), nullptr);
  for (HWAVEIN device : devices) EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, EventCallbackIsSignalledForOpenDataAndClose) {
  // An auto-reset event that starts unsignalled: each successful wait uses up one signal, so every
  // later wait proves a new one.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEIN device = nullptr;
  ASSERT_EQ(waveInOpen(&device, 0, &stereo16, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
  // A zero timeout does not wait, so the signal must already be set when waveInOpen returns.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "WIM_OPEN";
  CaptureBuffer a(4096);
  Queue(device, a);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  sim->AdvanceFrames(1024);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "WIM_DATA";
  EXPECT_TRUE(a.header.dwFlags & WHDR_DONE);
  ASSERT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "WIM_CLOSE";
  // The event has to live until after waveInClose, which signals it one last time.
  EXPECT_TRUE(CloseHandle(event));
}

TEST_F(SimWaveIn, CloseFromTheCallbackIsRefused) {
  struct Probe {
    // Starts as success, so the check for MMSYSERR_HANDLEBUSY also fails if the callback was never
    // called. Atomic, so the probe does not depend on which thread runs the callback.
    std::atomic<MMRESULT> result = MMSYSERR_NOERROR;
    static void Proc(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
      if (message == WIM_OPEN) reinterpret_cast<Probe*>(instance)->result = waveInClose(device);
    }
  } probe;
  HWAVEIN device = nullptr;
  ASSERT_EQ(waveInOpen(&device, 0, &stereo16, reinterpret_cast<DWORD_PTR>(&Probe::Proc),
                       reinterpret_cast<DWORD_PTR>(&probe), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  // The refused attempt must leave the device open, or this close would get MMSYSERR_INVALHANDLE.
  ASSERT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  EXPECT_EQ(probe.result, MMSYSERR_HANDLEBUSY);
}

TEST_F(SimWaveIn, ChosenCallsFailWithTheChosenResult) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096);
  struct Case {
    WaveInCall call;
    std::function<MMRESULT()> run;
  };
  MMTIME time{};
  // The order matters, as the second run of each call takes effect and sets up the next: prepare,
  // add, start, stop, reset, unprepare.
  const Case cases[] = {
      {WaveInCall::PrepareHeader, [&] { return waveInPrepareHeader(device, &a.header, kHdr); }},
      {WaveInCall::AddBuffer, [&] { return waveInAddBuffer(device, &a.header, kHdr); }},
      {WaveInCall::Start, [&] { return waveInStart(device); }},
      {WaveInCall::Stop, [&] { return waveInStop(device); }},
      {WaveInCall::Reset, [&] { return waveInReset(device); }},
      {WaveInCall::UnprepareHeader, [&] { return waveInUnprepareHeader(device, &a.header, kHdr); }},
      {WaveInCall::GetPosition, [&] { return waveInGetPosition(device, &time, sizeof(MMTIME)); }},
  };
  for (const Case& c : cases) {
    // The forced failure must not do the work as well. Had the failing add queued the header, the
    // second run would return WAVERR_STILLPLAYING.
    sim->FailCall(c.call, MMSYSERR_NOMEM);
    EXPECT_EQ(c.run(), MMSYSERR_NOMEM) << static_cast<int>(c.call);
    EXPECT_EQ(c.run(), MMSYSERR_NOERROR) << "fails once only: " << static_cast<int>(c.call);
  }
  // With -1 the failure repeats until ClearFailures, unlike the single failure used above.
  sim->FailCall(WaveInCall::Close, MMSYSERR_ERROR, -1);
  EXPECT_EQ(waveInClose(device), MMSYSERR_ERROR);
  EXPECT_EQ(waveInClose(device), MMSYSERR_ERROR);
  sim->ClearFailures();
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);

  sim->FailCall(WaveInCall::GetNumDevs, MMSYSERR_NODRIVER);
  // This function returns a count and has no error result, so its failure shows as zero devices.
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  EXPECT_EQ(waveInGetNumDevs(), 1u);
  sim->FailCall(WaveInCall::Open, MMSYSERR_ALLOCATED);
  HWAVEIN other = nullptr;
  EXPECT_EQ(waveInOpen(&other, 0, &stereo16, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
  EXPECT_EQ(sim->OpenDeviceCount(), 0u);
}

TEST_F(SimWaveIn, EmptyBuffersComeBackWithNoBytes) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096), b(4096), c(4096);
  Queue(device, a);
  Queue(device, b);
  Queue(device, c);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // The first two buffers come back empty, so the 10 frames go to c, starting at frame 0 with 40
  // bytes.
  sim->ReturnEmptyBuffers(2);
  sim->AdvanceFrames(10);
  std::vector<CallbackLog::Message> messages = log.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].bytesRecorded, 0u);
  EXPECT_EQ(messages[2].bytesRecorded, 0u);
  EXPECT_EQ(c.header.dwBytesRecorded, 40u);
  EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<BYTE*>(c.data.data()), 4), 0u) << "no frame was skipped";
  waveInReset(device);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, ABufferCanEndInsideAFrame) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096), b(4096);
  Queue(device, a);
  Queue(device, b);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // 43 bytes are 10 whole frames and 3 bytes of frame 10. The rest of that frame is discarded, so
  // b begins with frame 11 and gets 11 to 19, which is 9 frames or 36 bytes.
  sim->ReturnNextBufferAt(4 * 10 + 3);
  sim->AdvanceFrames(20);
  ASSERT_EQ(log.DataCount(), 1u);
  EXPECT_EQ(a.header.dwBytesRecorded, 43u);
  EXPECT_EQ(SimWaveInFrameNumber(reinterpret_cast<BYTE*>(b.data.data()), 4), 11u)
      << "the cut frame is not carried over";
  EXPECT_EQ(b.header.dwBytesRecorded, 9u * 4u);
  waveInReset(device);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, ALostStreamReturnsEveryBufferAndLaterCallsFailCleanly) {
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096), b(4096);
  Queue(device, a);
  Queue(device, b);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  sim->AdvanceFrames(100);
  // Returns the partly filled buffer with its 400 bytes and the untouched one with none, in queue
  // order and without a reset.
  sim->DisconnectAll();
  std::vector<CallbackLog::Message> messages = log.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].bytesRecorded, 400u);
  EXPECT_EQ(messages[2].bytesRecorded, 0u);
  // Once the stream is lost, calls that need it report MMSYSERR_NODRIVER, while the clean-up calls
  // still succeed, so an application can wind down as usual.
  EXPECT_EQ(waveInStart(device), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveInUnprepareHeader(device, &a.header, kHdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInPrepareHeader(device, &a.header, kHdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInAddBuffer(device, &a.header, kHdr), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(Position(device), 0u);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, FullSpeedClockFillsBuffersAsFastAsTheyComeBack) {
  sim->SetClock(SimClock::FullSpeed);
  log.StartRequeueing();
  HWAVEIN device = Open(stereo16);
  CaptureBuffer a(4096), b(4096);
  Queue(device, a);
  Queue(device, b);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(log.WaitForData(200));
  ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(log.WaitForData(400));
  log.StopRequeueing();
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  std::vector<std::uint32_t> frames = FrameNumbers(log.Captured(), 4);
  // The stop can cut one buffer short, so 400 returned buffers guarantee only 399 full ones of
  // 1024 frames.
  ASSERT_GE(frames.size(), 399u * 1024u);
  for (std::uint32_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], i);
  EXPECT_EQ(sim->DroppedFrames(), 0u);
  for (CaptureBuffer* buffer : {&a, &b}) waveInUnprepareHeader(device, &buffer->header, kHdr);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, RealTimeClockRunsOnItsOwn) {
  sim->SetClock(SimClock::RealTime);
  HWAVEIN device = Open(PcmFormat(1, 8000, 8));
  // 400 one-byte frames at 8000 a second take 50 ms. No AdvanceFrames call follows; the device's
  // own clock must fill the buffer.
  CaptureBuffer a(400);
  Queue(device, a);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  EXPECT_TRUE(log.WaitForData(1));
  EXPECT_EQ(a.header.dwBytesRecorded, 400u);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(SimWaveIn, TheFrameCounterSignalHasTheFrameSizeOfEveryFormat) {
  struct Case {
    WORD channels, bits;
  };
  for (const Case& c : {Case{1, 8}, Case{2, 8}, Case{1, 16}, Case{2, 16}}) {
    WAVEFORMATEX format = PcmFormat(c.channels, 8000, c.bits);
    HWAVEIN device = Open(format);
    // 300 frames go past 256, so the one-byte counter of mono 8-bit wraps during the test: frame
    // 256 reads as 0 and frame 299 as 43.
    CaptureBuffer a(format.nBlockAlign * 300);
    Queue(device, a);
    ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    sim->AdvanceFrames(300);
    std::vector<BYTE> bytes(a.data.begin(), a.data.end());
    std::vector<std::uint32_t> frames = FrameNumbers(bytes, format.nBlockAlign);
    // The counter keeps only the bits that fit in a frame: 0xFF for 1 byte, 0xFFFF for 2. Four
    // bytes are handled apart because shifting a 32-bit value by 32 is undefined.
    const std::uint32_t mask = format.nBlockAlign >= 4 ? 0xFFFFFFFFu : (1u << (8 * format.nBlockAlign)) - 1;
    for (std::uint32_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], i & mask);
    // Must be read before the close, while this device is still among the open ones.
    EXPECT_EQ(sim->OpenFormats().back().nBlockAlign, format.nBlockAlign);
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  }
}

}  // namespace
