// SPDX-License-Identifier: GPL-3.0-or-later
// The capture engine over the scripted device, whose frames carry their own
// numbers, so lost, repeated and torn frames show.
#include "CaptureTestSupport.h"

#include "capture/CWaveCapture.h"
#include "capture/FreeDiskSpace.h"
#include "capture/RecoveryFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/WaitUntil.h"
#include "wave/WaveHeader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr DWORD kBuffer = 4096;
namespace fs = std::filesystem;

CWave Assemble(CWaveCapture& engine) {
  std::optional<CWave> wave = engine.AssembleRecording();
  EXPECT_TRUE(wave.has_value());
  return wave ? std::move(*wave) : CWave();
}

class CaptureEngine : public testing::Test {
 protected:
  // Opens and starts the engine on device 0.
  void Start(const WAVEFORMATEX& format) {
    engine.SetCaptureFormat(format);
    engine.SetDeviceId(WAVE_MAPPER);
    ASSERT_TRUE(engine.OpenDevice());
    ASSERT_TRUE(engine.StartCapture(kBuffer));
  }
  CWave Assemble() { return ::Assemble(engine); }

  PrivateStateHome state;
  SimDevice device;
  CWaveCapture engine;
  const WAVEFORMATEX stereo16 = Pcm(2, 44100, 16);
};

}  // namespace

TEST_F(CaptureEngine, BeforeAnyStartNothingIsOpenAndTheRecordingIsEmpty) {
  EXPECT_FALSE(engine.IsCapturing());
  EXPECT_EQ(engine.GetBytePosition(), -1);
  EXPECT_TRUE(engine.PauseDevice());
  EXPECT_TRUE(engine.ResumeDevice());
  EXPECT_TRUE(engine.ResetDevice());
  EXPECT_TRUE(engine.CloseDevice());
  CWave wave = Assemble();
  WAVEFORMATEX format = wave.GetWaveFormat();
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(
      format.nChannels + format.nSamplesPerSec + format.nAvgBytesPerSec + format.nBlockAlign + format.wBitsPerSample,
      0u);
  EXPECT_EQ(wave.GetFrameCount(), 0u);
  EXPECT_EQ(device.sim->OpenDeviceCount(), 0u);
}

TEST_F(CaptureEngine, KeepsEveryFrameInOrderThroughResetAndClose) {
  Start(stereo16);
  EXPECT_TRUE(engine.IsCapturing());
  // Four full buffers and most of a fifth, which the reset returns.
  device.Advance(5000, 4);
  EXPECT_EQ(engine.GetBytePosition(), 20000);
  EXPECT_TRUE(engine.IsCapturing());
  ASSERT_TRUE(engine.ResetDevice());
  EXPECT_FALSE(engine.IsCapturing());
  EXPECT_EQ(engine.GetBytePosition(), 0);
  ASSERT_TRUE(engine.CloseDevice());
  EXPECT_EQ(engine.GetBytePosition(), -1);
  EXPECT_EQ(device.sim->OpenDeviceCount(), 0u);

  CWave wave = Assemble();
  EXPECT_EQ(wave.GetWaveFormat().nSamplesPerSec, 44100u);
  ASSERT_EQ(wave.GetFrameCount(), 5000u);
  EXPECT_TRUE(Consecutive(FrameNumbers(wave), 0, 4));
}

TEST_F(CaptureEngine, PauseAndResumeLoseNothingCapturedBeforeThePause) {
  Start(stereo16);
  device.Advance(3000, 4);
  ASSERT_TRUE(engine.PauseDevice());
  EXPECT_TRUE(engine.IsCapturing());  // the re-queued header waits
  EXPECT_EQ(engine.GetBytePosition(), 12000);
  device.Advance(1000, 4);  // a paused device takes nothing in
  EXPECT_EQ(engine.GetBytePosition(), 12000);
  ASSERT_TRUE(engine.PauseDevice());  // again: nothing changes
  ASSERT_TRUE(engine.ResumeDevice());
  device.Advance(2000, 4);
  EXPECT_EQ(engine.GetBytePosition(), 20000);
  ASSERT_TRUE(engine.CloseDevice());
  CWave wave = Assemble();
  ASSERT_EQ(wave.GetFrameCount(), 5000u);
  EXPECT_TRUE(Consecutive(FrameNumbers(wave), 0, 4));
}

TEST_F(CaptureEngine, ResumeAfterResetCapturesNothing) {
  Start(stereo16);
  device.Advance(1500, 4);
  ASSERT_TRUE(engine.ResetDevice());
  ASSERT_TRUE(engine.ResumeDevice());
  device.Advance(1500, 4);
  EXPECT_FALSE(engine.IsCapturing());
  EXPECT_EQ(Assemble().GetFrameCount(), 1500u);
}

TEST_F(CaptureEngine, EmptyBuffersAddNothingAndCaptureGoesOn) {
  Start(stereo16);
  device.sim->ReturnEmptyBuffers(3);
  device.Advance(3000, 4);
  EXPECT_TRUE(engine.IsCapturing());
  ASSERT_TRUE(engine.CloseDevice());
  CWave wave = Assemble();
  std::vector<std::uint32_t> numbers = FrameNumbers(wave);
  ASSERT_FALSE(numbers.empty());
  // Frames that found no buffer while the empty ones went round are lost;
  // what was kept has no gap and nothing torn.
  EXPECT_TRUE(Consecutive(numbers, numbers.front(), 4));
  EXPECT_EQ(numbers.back(), 2999u);
}

TEST_F(CaptureEngine, KeepsOnlyWholeFramesOfAShortBuffer) {
  Start(stereo16);
  // 4095 bytes: 1023 frames and three bytes of the next, which are dropped.
  device.sim->ReturnNextBufferAt(4095);
  device.Advance(3000, 4);
  ASSERT_TRUE(engine.CloseDevice());
  CWave wave = Assemble();
  std::vector<std::uint32_t> numbers = FrameNumbers(wave);
  ASSERT_EQ(numbers.size(), 2999u);
  EXPECT_TRUE(Consecutive(std::vector<std::uint32_t>(numbers.begin(), numbers.begin() + 1023), 0, 4));
  EXPECT_TRUE(Consecutive(std::vector<std::uint32_t>(numbers.begin() + 1023, numbers.end()), 1024, 4));
}

TEST_F(CaptureEngine, AssemblingTwiceGivesTheSameRecordingAndAStartDiscardsIt) {
  Start(Pcm(1, 8000, 8));
  device.Advance(9000, 1);
  ASSERT_TRUE(engine.CloseDevice());
  CWave first = Assemble();
  CWave second = Assemble();
  ASSERT_EQ(first.GetFrameCount(), 9000u);
  ASSERT_EQ(second.GetFrameCount(), 9000u);
  EXPECT_TRUE(std::equal(first.GetData(), first.GetData() + 9000, second.GetData()));
  EXPECT_TRUE(Consecutive(FrameNumbers(first), 0, 1));

  ASSERT_TRUE(engine.OpenDevice());
  ASSERT_TRUE(engine.StartCapture(kBuffer));
  CWave afterStart = Assemble();
  EXPECT_EQ(afterStart.GetFrameCount(), 0u);
  EXPECT_EQ(afterStart.GetWaveFormat().nSamplesPerSec, 8000u);
}

TEST_F(CaptureEngine, EveryRecorderFormatKeepsWholeNumberedFrames) {
  for (WORD channels : {WORD{1}, WORD{2}})
    for (DWORD rate : {8000u, 11025u, 22050u, 44100u})
      for (WORD bits : {WORD{8}, WORD{16}}) {
        SCOPED_TRACE(testing::Message() << channels << " ch " << rate << " Hz " << bits << " bits");
        WAVEFORMATEX format = Pcm(channels, rate, bits);
        Start(format);
        device.Advance(7777, format.nBlockAlign);
        ASSERT_TRUE(engine.CloseDevice());
        CWave wave = Assemble();
        EXPECT_EQ(wave.GetWaveFormat().nAvgBytesPerSec, format.nAvgBytesPerSec);
        ASSERT_EQ(wave.GetFrameCount(), 7777u);
        EXPECT_TRUE(Consecutive(FrameNumbers(wave), 0, format.nBlockAlign));
      }
}

TEST_F(CaptureEngine, DeviceFailuresEndTheOperationWithFalse) {
  engine.SetCaptureFormat(stereo16);
  engine.SetDeviceId(WAVE_MAPPER);
  device.sim->FailCall(WaveInCall::Open, MMSYSERR_ALLOCATED);
  EXPECT_FALSE(engine.OpenDevice());
  EXPECT_EQ(engine.GetBytePosition(), -1);

  struct Case {
    const char* what;
    WaveInCall call;
  };
  for (const Case& c : {Case{"prepare", WaveInCall::PrepareHeader}, Case{"add", WaveInCall::AddBuffer},
                        Case{"start", WaveInCall::Start}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(engine.OpenDevice());
    device.sim->FailCall(c.call, MMSYSERR_NOMEM);
    EXPECT_FALSE(engine.StartCapture(kBuffer));
    device.Advance(2000, 4);
    // Nothing was started, so nothing was captured.
    EXPECT_EQ(engine.GetBytePosition(), 0);
    ASSERT_TRUE(engine.CloseDevice());
    EXPECT_EQ(engine.AssembleRecording()->GetFrameCount(), 0u);
  }

  ASSERT_TRUE(engine.OpenDevice());
  ASSERT_TRUE(engine.StartCapture(kBuffer));
  device.sim->FailCall(WaveInCall::Stop, MMSYSERR_ERROR);
  EXPECT_FALSE(engine.PauseDevice());
  device.sim->FailCall(WaveInCall::Start, MMSYSERR_ERROR);
  EXPECT_FALSE(engine.ResumeDevice());
  device.sim->FailCall(WaveInCall::GetPosition, MMSYSERR_ERROR);
  EXPECT_EQ(engine.GetBytePosition(), -1);

  // A close whose reset or close fails keeps the handle.
  device.sim->FailCall(WaveInCall::Reset, MMSYSERR_ERROR);
  EXPECT_FALSE(engine.CloseDevice());
  EXPECT_GE(engine.GetBytePosition(), 0);
  device.sim->FailCall(WaveInCall::Close, MMSYSERR_ERROR);
  EXPECT_FALSE(engine.CloseDevice());
  EXPECT_EQ(engine.GetBytePosition(), 0);
  EXPECT_TRUE(engine.CloseDevice());
  EXPECT_EQ(engine.GetBytePosition(), -1);
  EXPECT_EQ(device.sim->OpenDeviceCount(), 0u);
}

TEST_F(CaptureEngine, AFailedUnprepareDropsThatBufferOnly) {
  Start(stereo16);
  device.sim->FailCall(WaveInCall::UnprepareHeader, MMSYSERR_ERROR);
  device.Advance(1024, 4);  // header 0 comes back and is dropped
  device.Advance(1024, 4);  // header 1 is kept
  ASSERT_TRUE(engine.CloseDevice());
  CWave wave = Assemble();
  std::vector<std::uint32_t> numbers = FrameNumbers(wave);
  ASSERT_EQ(numbers.size(), 1024u);
  EXPECT_TRUE(Consecutive(numbers, 1024, 4));
}

TEST(CaptureBytePosition, WidensTheDevicesCountPastItsThirtyTwoBits) {
  struct Case {
    DWORD device;
    std::uint64_t kept;
    std::int64_t position;
  };
  constexpr std::uint64_t k2GiB = std::uint64_t{1} << 31, k4GiB = std::uint64_t{1} << 32;
  const Case cases[] = {
      {0, 0, 0},
      {5000, 4096, 5000},                                                                // a buffer being filled
      {static_cast<DWORD>(k2GiB + 100), k2GiB, static_cast<std::int64_t>(k2GiB) + 100},  // no sign
      {100, k4GiB - 4000, static_cast<std::int64_t>(k4GiB) + 100},                       // the device wrapped first
      {static_cast<DWORD>(-4000), k4GiB + 50, static_cast<std::int64_t>(k4GiB) - 4000},  // the kept count did
      {7, 3 * k4GiB + 3, static_cast<std::int64_t>(3 * k4GiB) + 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WidenBytePosition(c.device, c.kept), c.position) << c.device << " against " << c.kept;
}

TEST_F(CaptureEngine, TheRecordingIsInItsFileWhileItRuns) {
  Start(stereo16);
  device.Advance(5000, 4);
  EXPECT_EQ(state.Recordings().size(), 1u);
  // A pause has the file catch up at once.
  ASSERT_TRUE(engine.PauseDevice());
  const fs::path file = state.RecordingsFolder() / state.Recordings().at(0);
  ASSERT_TRUE(WaitUntil([&] { return LoadWave(file).GetFrameCount() == 5000; }));
  EXPECT_TRUE(Consecutive(FrameNumbers(LoadWave(file)), 0, 4));
  // Locked while it is written: no recorder would offer it as left.
  EXPECT_TRUE(RecoveryFolder::FindLeftRecordings().empty());
}

TEST_F(CaptureEngine, ANewStartLeavesAnUnsavedRecordingAndDropsAnEmptyOne) {
  Start(stereo16);
  ASSERT_TRUE(engine.ResetDevice());
  ASSERT_TRUE(engine.StartCapture(kBuffer));  // the first held no audio
  EXPECT_EQ(state.Recordings().size(), 1u);
  device.Advance(3000, 4);
  ASSERT_TRUE(engine.ResetDevice());
  ASSERT_TRUE(engine.StartCapture(kBuffer));
  EXPECT_EQ(state.Recordings().size(), 2u);
  const auto left = RecoveryFolder::FindLeftRecordings();
  ASSERT_EQ(left.size(), 1u) << "the running one is held";
  EXPECT_EQ(left[0]->GetDataSize(), 3000u * 4);
}

TEST_F(CaptureEngine, RecordsPastTheRiffLimitIntoAnRf64File) {
  WaveHeader::ScopedRiffDataLimit limit(50000);
  Start(stereo16);
  device.Advance(30000, 4);  // 120000 bytes
  ASSERT_TRUE(engine.CloseDevice());
  CWave wave = Assemble();
  ASSERT_EQ(wave.GetFrameCount(), 30000u);
  EXPECT_TRUE(Consecutive(FrameNumbers(wave), 0, 4));
  const std::vector<std::string> names = state.Recordings();
  ASSERT_EQ(names.size(), 1u);
  const std::vector<unsigned char> bytes = FileBytes((state.RecordingsFolder() / names[0]).string());
  ASSERT_EQ(bytes.size(), 80u + 120000u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RF64");
}

class CaptureDiskSpace : public CaptureEngine {
 protected:
  // Free space, as seconds of stereo16's audio.
  void SetFreeSeconds(std::int64_t seconds) { freeBytes = seconds * stereo16.nAvgBytesPerSec; }
  std::atomic<std::int64_t> freeBytes{std::int64_t{1} << 40};
  ScopedFreeDiskSpace freeSpace{[this](int) { return freeBytes.load(); }};
};

TEST_F(CaptureDiskSpace, TellsTheSecondsLeftAndStopsAtFiveKeepingWhatItHas) {
  SetFreeSeconds(59);
  Start(stereo16);
  EXPECT_EQ(engine.GetSecondsLeftOnDisk(), 59);
  device.Advance(20000, 4);
  SetFreeSeconds(5);
  // The writer measures once a second; the capture ends on its own.
  ASSERT_TRUE(WaitUntil([&] {
    device.Advance(1000, 4);
    return !engine.IsCapturing();
  }));
  EXPECT_EQ(engine.GetWriteStop(), CWaveCapture::WriteStop::diskFull);
  EXPECT_EQ(engine.GetSecondsLeftOnDisk(), 5);
  ASSERT_TRUE(engine.CloseDevice());
  EXPECT_EQ(engine.GetWriteStop(), CWaveCapture::WriteStop::diskFull) << "kept for the owner after the close";
  CWave wave = Assemble();
  EXPECT_GE(wave.GetFrameCount(), 20000u);
  EXPECT_TRUE(Consecutive(FrameNumbers(wave), 0, 4));
}

// A recording that the full disk would stop at once does not start: the
// start says why, leaves no file, and the recording before stays.
TEST_F(CaptureDiskSpace, AStartWithFiveSecondsLeftIsRefusedAndKeepsTheRecordingBefore) {
  Start(stereo16);
  device.Advance(5000, 4);
  SetFreeSeconds(5);
  EXPECT_FALSE(engine.StartCapture(kBuffer));
  EXPECT_EQ(engine.GetFileError(), ENOSPC);
  EXPECT_EQ(state.Recordings().size(), 1u);
  ASSERT_TRUE(engine.CloseDevice());
  EXPECT_EQ(Assemble().GetFrameCount(), 5000u);
}

TEST(CaptureFullDisk, AWriteThatFindsNoRoomStopsTheCaptureAndTheFileKeepsWholeFrames) {
  SmallTmpfs disk(256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
  ScopedEnvironment environment("XDG_STATE_HOME", disk.Root().string());
  // A free-space reading that never warns, so that the write itself meets
  // the full disk.
  ScopedFreeDiskSpace roomy([](int) { return std::int64_t{1} << 40; });
  SimDevice device;
  CWaveCapture engine;
  engine.SetCaptureFormat(Pcm(2, 44100, 16));
  engine.SetDeviceId(WAVE_MAPPER);
  ASSERT_TRUE(engine.OpenDevice());
  ASSERT_TRUE(engine.StartCapture(kBuffer));
  ASSERT_TRUE(WaitUntil([&] {
    device.Advance(4410, 4);
    return !engine.IsCapturing();
  }));
  EXPECT_EQ(engine.GetWriteStop(), CWaveCapture::WriteStop::diskFull);
  ASSERT_TRUE(engine.CloseDevice());
  CWave wave = Assemble(engine);
  EXPECT_GT(wave.GetFrameCount(), 40000u) << "most of the 256 KiB";
  EXPECT_TRUE(Consecutive(FrameNumbers(wave), 0, 4));
  // What the disk holds is a valid file of exactly those frames.
  const fs::path folder = disk.Root() / "audiotools" / "recordings";
  const fs::path file = *fs::directory_iterator(folder);
  EXPECT_EQ(LoadWave(file.string()).GetFrameCount(), wave.GetFrameCount());
  EXPECT_EQ(fs::file_size(file), 44 + 4 * std::uintmax_t{wave.GetFrameCount()});
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Address-space limits, malloc's settings and the sanitizers' shadow memory
// do not mix, so these run in plain builds only. Each runs in a forked
// child, which opens the device itself: threads do not survive a fork.

namespace {

// Lets the child's address space grow by `headroom` bytes beyond what it
// uses now; the previous limit, to go back to.
rlimit LimitAddressSpace(std::size_t headroom) {
  rlimit old{};
  ::getrlimit(RLIMIT_AS, &old);
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  rlimit tight{static_cast<rlim_t>(pages) * 4096 + headroom, old.rlim_max};
  if (::setrlimit(RLIMIT_AS, &tight) != 0) ::_exit(11);
  return old;
}

// Waits until the recording's file holds `bytes` bytes of data.
bool WaitForFileData(const PrivateStateHome& state, std::uintmax_t bytes) {
  return WaitUntil([&] {
    const std::vector<std::string> names = state.Recordings();
    std::error_code error;
    return names.size() == 1 && std::filesystem::file_size(state.RecordingsFolder() / names[0], error) == 44 + bytes;
  });
}

int ExitStatus(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

TEST_F(CaptureEngine, MemoryStaysFlatWhileTheRecordingGrows) {
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(60);
    engine.SetCaptureFormat(stereo16);
    engine.SetDeviceId(WAVE_MAPPER);
    if (!engine.OpenDevice() || !engine.StartCapture(kBuffer)) ::_exit(10);
    device.Advance(10000, 4);
    // 64 MiB of audio where the heap may grow by 8 MiB only: a recording
    // held in memory would end long before.
    const rlimit old = LimitAddressSpace(std::size_t{8} << 20);
    constexpr std::uint64_t kFrames = (std::uint64_t{64} << 20) / 4;
    for (std::uint64_t done = 0; done < kFrames && engine.IsCapturing(); done += 44100) device.Advance(44100, 4);
    const bool capturing = engine.IsCapturing();
    if (!engine.CloseDevice()) ::_exit(13);
    ::setrlimit(RLIMIT_AS, &old);
    if (!capturing) ::_exit(12);
    std::optional<CWave> wave = engine.AssembleRecording();
    if (!wave || wave->GetFrameCount() < 10000 + kFrames) ::_exit(14);
    if (!Consecutive(FrameNumbers(*wave), 0, 4)) ::_exit(15);
    ::_exit(0);
  }
  EXPECT_EQ(ExitStatus(child), 0);
}

TEST_F(CaptureEngine, RunningOutOfMemoryEndsTheCaptureAndKeepsWhatWasCaptured) {
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(60);
    // One arena for every thread, so that taking all the memory there is
    // also takes what the writer frees.
    ::mallopt(M_ARENA_MAX, 1);
    engine.SetCaptureFormat(stereo16);
    engine.SetDeviceId(WAVE_MAPPER);
    if (!engine.OpenDevice() || !engine.StartCapture(kBuffer)) ::_exit(10);
    device.Advance(10000, 4);
    // The pause returns the buffer being filled and has the file catch up.
    if (!engine.PauseDevice() || !WaitForFileData(state, 10000 * 4)) ::_exit(16);
    const rlimit old = LimitAddressSpace(std::size_t{1} << 20);
    std::vector<void*> taken;
    taken.reserve(1 << 16);
    for (std::size_t size : {std::size_t{4096}, std::size_t{64}})
      while (taken.size() < taken.capacity())
        if (void* block = std::malloc(size))
          taken.push_back(block);
        else
          break;
    if (!engine.ResumeDevice()) ::_exit(17);
    for (int step = 0; step < 100 && engine.IsCapturing(); ++step) device.Advance(1024, 4);
    const bool ended = !engine.IsCapturing();
    for (void* block : taken) std::free(block);
    ::setrlimit(RLIMIT_AS, &old);
    if (!ended) ::_exit(12);
    if (!engine.CloseDevice()) ::_exit(13);
    std::optional<CWave> wave = engine.AssembleRecording();
    if (!wave || wave->GetFrameCount() < 10000) ::_exit(14);
    if (!Consecutive(FrameNumbers(*wave), 0, 4)) ::_exit(15);
    ::_exit(0);
  }
  EXPECT_EQ(ExitStatus(child), 0);
}
#endif
