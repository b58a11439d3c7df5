// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder component over the scripted device.
#include "CaptureTestSupport.h"

#include "capture/FreeDiskSpace.h"
#include "capture/WaveRecord.h"
#include "tests/support/SmallTmpfs.h"
#include "wave/CFileError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

// GoogleTest builds a new fixture for each test, so no format, recording or scripted failure
// carries over from one test to the next. A test drives time itself: it starts `record`, moves
// `device` on by a number of frames, then reads the recorder's state or loads what it saved.
class Recorder : public testing::Test {
 protected:
  // `blockAlign` has to match the format being recorded, since the device gets its frame size from
  // here: 2 for the default mono 16 bits, 4 for stereo 16 bits, 1 for mono 8 bits.
  void Advance(std::uint64_t frames, WORD blockAlign) { device.Advance(frames, blockAlign); }

  // The order of these members matters. They are built from top to bottom and destroyed in
  // reverse, so the state folder and the device are in place before the recorder and outlive it.
  PrivateStateHome state;
  SimDevice device;
  WaveRecord record;
  TemporaryFolder folder;
};

}  // namespace

// One recorder goes through all the rows, so each refused row is checked against the format the
// row before it left behind.
TEST_F(Recorder, SetFormatTakesOnlyTheOfferedTriples) {
  struct Case {
    std::int32_t channels, rate, bits;
    bool accepted;
  };
  // Each refused row breaks one value of an otherwise acceptable triple. 47999 beside the accepted
  // 48000 shows that a rate has to match exactly and is not rounded to the nearest one.
  const Case cases[] = {
      {2, 44100, 16, true}, {1, 8000, 8, true},    {2, 11025, 8, true},   {1, 22050, 16, true},  {2, 48000, 16, true},
      {1, 48000, 8, true},  {1, 96000, 16, false}, {1, 47999, 16, false}, {3, 44100, 16, false}, {0, 44100, 16, false},
      {1, 8000, 24, false}, {1, 0, 16, false},     {-1, 8000, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " " << c.rate << " " << c.bits);
    std::int32_t before[3];
    // Read anew in each round, because the accepted rows change it. The first refused row, 1 96000
    // 16, must leave the 1 48000 8 that was set just before.
    record.GetFormat(&before[0], &before[1], &before[2]);
    EXPECT_EQ(record.SetFormat(c.channels, c.rate, c.bits), c.accepted);
    std::int32_t after[3];
    record.GetFormat(&after[0], &after[1], &after[2]);
    if (c.accepted) {
      EXPECT_EQ(after[0], c.channels);
      EXPECT_EQ(after[1], c.rate);
      EXPECT_EQ(after[2], c.bits);
    } else {
      // All three values are compared at once: a refusal that had already stored the channels
      // before it found the rate wrong would show here.
      EXPECT_EQ(std::vector<std::int32_t>(after, after + 3), std::vector<std::int32_t>(before, before + 3));
    }
  }
}

TEST_F(Recorder, GetFormatStartsAtTheDefaultsAndSkipsOmittedFields) {
  // -5 is no valid value for any field, so one that GetFormat failed to write would be noticed.
  std::int32_t channels = -5, rate = -5, bits = -5;
  EXPECT_TRUE(record.GetFormat(&channels, &rate, &bits));
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(bits, 16);
  // Reset first, as `rate` still holds 8000 from the call above and would pass even if nothing
  // were written.
  rate = -5;
  EXPECT_TRUE(record.GetFormat(nullptr, &rate, nullptr));
  EXPECT_EQ(rate, 8000);
  EXPECT_TRUE(record.GetFormat(nullptr, nullptr, nullptr));
}

// The 16 combinations run on one recorder with no stop in between: the save at the end of each
// round closes the device, which lets the next round set another format.
TEST_F(Recorder, RecordsAndSavesEveryTripleInItsOwnFormat) {
  for (std::int32_t channels : {1, 2})
    for (std::int32_t rate : {8000, 11025, 22050, 44100})
      for (std::int32_t bits : {8, 16}) {
        SCOPED_TRACE(testing::Message() << channels << " ch " << rate << " Hz " << bits << " bits");
        ASSERT_TRUE(record.SetFormat(channels, rate, bits));
        ASSERT_TRUE(record.StartRecording());
        // The last entry belongs to the device this round's start has just opened.
        WAVEFORMATEX opened = device.sim->OpenFormats().back();
        WAVEFORMATEX expected = Pcm(static_cast<WORD>(channels), static_cast<DWORD>(rate), static_cast<WORD>(bits));
        EXPECT_EQ(opened.nChannels, expected.nChannels);
        EXPECT_EQ(opened.nSamplesPerSec, expected.nSamplesPerSec);
        EXPECT_EQ(opened.wBitsPerSample, expected.wBitsPerSample);
        EXPECT_EQ(opened.nBlockAlign, expected.nBlockAlign);
        // The frame count stays the same while the bytes vary with the format: 6000 bytes for mono
        // 8 bits, 24000 for stereo 16 bits.
        Advance(6000, expected.nBlockAlign);
        EXPECT_TRUE(record.IsRecording());
        std::string name = folder.Path("take.wav");
        // Every round writes the same take.wav, so kKeepExisting would be refused from the second
        // round on.
        ASSERT_TRUE(record.SaveToFile(name, WaveRecord::kReplaceExisting));
        CWave saved = LoadWave(name);
        EXPECT_EQ(saved.GetWaveFormat().nAvgBytesPerSec, expected.nAvgBytesPerSec);
        EXPECT_EQ(saved.GetWaveFormat().nBlockAlign, expected.nBlockAlign);
        ASSERT_EQ(saved.GetFrameCount(), 6000u);
        // The count alone would not notice a lost frame made up for by a repeated one; the numbers
        // running on from 0 do.
        EXPECT_TRUE(Consecutive(FrameNumbers(saved), 0, expected.nBlockAlign));
      }
}

TEST_F(Recorder, SavingDuringCaptureStopsAndKeepsEverythingCaptured) {
  ASSERT_TRUE(record.SetFormat(2, 44100, 16));
  ASSERT_TRUE(record.StartRecording());
  Advance(3333, 4);
  EXPECT_EQ(record.GetRecordedBytes(), 3333 * 4);
  // No StopRecording comes first: the save itself has to end the capture, take in what was
  // delivered and close the device.
  ASSERT_TRUE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  EXPECT_FALSE(record.IsRecording());
  // -1 stands for a closed recorder. After StopRecording without a save the answer is 0 instead,
  // as the state table test shows.
  EXPECT_EQ(record.GetRecordedBytes(), -1);
  EXPECT_EQ(device.sim->OpenDeviceCount(), 0u);
  CWave saved = LoadWave(folder.Path("take.wav"));
  ASSERT_EQ(saved.GetFrameCount(), 3333u);
  EXPECT_TRUE(Consecutive(FrameNumbers(saved), 0, 4));

  // Saved again without a new start: the same recording.
  ASSERT_TRUE(record.SaveToFile(folder.Path("again.wav"), WaveRecord::kKeepExisting));
  // Whole files are compared, headers included, so the second save must give the same format and
  // sizes as well as the same sound.
  EXPECT_EQ(FileBytes(folder.Path("again.wav")), FileBytes(folder.Path("take.wav")));
}

TEST_F(Recorder, RefusesToOverwriteAndThenSavesUnderAnotherName) {
  std::string existing = folder.Path("existing.wav");
  {
    std::FILE* file = std::fopen(existing.c_str(), "wb");
    // fputs adds no newline or terminator, so the file holds exactly the seven bytes compared
    // below.
    std::fputs("keep me", file);
    std::fclose(file);
  }
  ASSERT_TRUE(record.StartRecording());
  Advance(2000, 2);
  // An existing file is an ordinary refusal, told by false. CFileError is kept for files that
  // cannot be opened or written.
  EXPECT_FALSE(record.SaveToFile(existing, WaveRecord::kKeepExisting));
  EXPECT_EQ(FileBytes(existing), (std::vector<unsigned char>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  // The refusal touched nothing: the recording goes on.
  EXPECT_TRUE(record.IsRecording());
  // These frames follow the refused save. 2000 and 1000 give one unbroken run of 3000 only if the
  // refusal neither stopped the capture nor dropped anything.
  Advance(1000, 2);
  ASSERT_TRUE(record.SaveToFile(folder.Path("other.wav"), WaveRecord::kKeepExisting));
  CWave saved = LoadWave(folder.Path("other.wav"));
  ASSERT_EQ(saved.GetFrameCount(), 3000u);
  EXPECT_TRUE(Consecutive(FrameNumbers(saved), 0, 2));

  // The same name and the same recording as before; only the flag differs, and now the old content
  // is replaced.
  ASSERT_TRUE(record.SaveToFile(existing, WaveRecord::kReplaceExisting));
  EXPECT_EQ(FileBytes(existing), FileBytes(folder.Path("other.wav")));
}

TEST_F(Recorder, ARecordingThatNeverStartedIsNeverSaved) {
  // Before any start, and after starts that failed before a recording began.
  auto expectRefused = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::string name = folder.Path("nothing.wav");
    // The save has to throw, not return false. ADD_FAILURE records a missing exception without
    // leaving the lambda, so the checks after the catch still run.
    try {
      // kReplaceExisting rules out the refusal to overwrite as the reason nothing is saved.
      static_cast<void>(record.SaveToFile(name, WaveRecord::kReplaceExisting));  // throws
      ADD_FAILURE() << "no file error";
    } catch (const CFileError& error) {
      EXPECT_EQ(error.GetCause(), CFileError::invalidFile);
      EXPECT_EQ(error.GetFileName(), name);
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_FALSE(record.HasRecording());
  };
  expectRefused("before any start");
  device.sim->FailCall(WaveInCall::Open, MMSYSERR_NODRIVER);
  EXPECT_FALSE(record.StartRecording());
  expectRefused("after a failed open");
  device.sim->SetDeviceCount(0);
  EXPECT_FALSE(record.StartRecording());
  expectRefused("without a device");
  EXPECT_TRUE(state.Recordings().empty());
  // With the device back, the starts below get past the open and fail at a later step, where there
  // is already an open device to give up.
  device.sim->SetDeviceCount(1);
  for (WaveInCall call : {WaveInCall::AddBuffer, WaveInCall::Start}) {
    device.sim->FailCall(call, MMSYSERR_NOMEM);
    EXPECT_FALSE(record.StartRecording());
    expectRefused(call == WaveInCall::Start ? "after a start the device refused" : "after a refused buffer");
  }
}

TEST_F(Recorder, ARefusedFormatOpensNoDeviceAndKeepsThePreviousRecording) {
  ASSERT_TRUE(record.SetFormat(1, 8000, 8));
  ASSERT_TRUE(record.StartRecording());
  Advance(1234, 1);
  // This leaves a finished recording of 1234 frames at 8000 Hz, which the failed start further
  // down must not replace.
  ASSERT_TRUE(record.StopRecording());
  ASSERT_TRUE(record.SaveToFile(folder.Path("first.wav"), WaveRecord::kKeepExisting));
  ASSERT_EQ(device.sim->OpenDeviceCount(), 0u);

  ASSERT_TRUE(record.SetFormat(2, 44100, 16));
  device.sim->FailCall(WaveInCall::Open, WAVERR_BADFORMAT);
  EXPECT_FALSE(record.StartRecording());
  EXPECT_EQ(device.sim->OpenDeviceCount(), 0u);
  // Empty, because the first recording's device was closed by its save and the refused open added
  // none.
  EXPECT_EQ(device.sim->OpenFormats().size(), 0u);
  ASSERT_TRUE(record.SaveToFile(folder.Path("second.wav"), WaveRecord::kKeepExisting));
  EXPECT_EQ(FileBytes(folder.Path("second.wav")), FileBytes(folder.Path("first.wav")));
  // The recorder is set to 44100 Hz stereo by now, but a kept recording is saved in the format it
  // was made in.
  EXPECT_EQ(LoadWave(folder.Path("second.wav")).GetWaveFormat().nSamplesPerSec, 8000u);
}

TEST_F(Recorder, PauseResumeAndStopFollowTheStateTable) {
  // Closed: each is true and does nothing.
  EXPECT_TRUE(record.PauseRecording());
  EXPECT_TRUE(record.ResumeRecording());
  EXPECT_TRUE(record.StopRecording());
  EXPECT_FALSE(record.IsRecording());
  EXPECT_EQ(record.GetRecordedBytes(), -1);

  ASSERT_TRUE(record.StartRecording());
  EXPECT_TRUE(record.ResumeRecording());  // resuming without a pause changes nothing
  Advance(1500, 2);
  EXPECT_TRUE(record.PauseRecording());
  EXPECT_TRUE(record.PauseRecording());
  // A paused recording still counts as recording; only a stop ends it.
  EXPECT_TRUE(record.IsRecording());
  EXPECT_EQ(record.GetRecordedBytes(), 3000);
  EXPECT_TRUE(record.ResumeRecording());
  Advance(500, 2);
  EXPECT_TRUE(record.StopRecording());
  EXPECT_FALSE(record.IsRecording());
  // 0 rather than the 3000 or more bytes captured: after a stop the count no longer tells the
  // length of the take, which is still there to be saved.
  EXPECT_EQ(record.GetRecordedBytes(), 0);
  EXPECT_TRUE(record.StopRecording());
  ASSERT_TRUE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  CWave saved = LoadWave(folder.Path("take.wav"));
  // 1500 frames before the pause and 500 after it. The device did not move on while paused, so the
  // numbers run on without a break.
  ASSERT_EQ(saved.GetFrameCount(), 2000u);
  EXPECT_TRUE(Consecutive(FrameNumbers(saved), 0, 2));
}

TEST_F(Recorder, StartingAgainDiscardsTheStoppedRecording) {
  ASSERT_TRUE(record.StartRecording());
  Advance(4000, 2);
  ASSERT_TRUE(record.StopRecording());
  ASSERT_TRUE(record.StartRecording());
  // One device, not two: the second start must not leave the first one's device open beside its
  // own.
  EXPECT_EQ(device.sim->OpenDeviceCount(), 1u);
  Advance(100, 2);
  ASSERT_TRUE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  // 100 and not 4100, so nothing of the stopped take is left in front of the new one.
  EXPECT_EQ(LoadWave(folder.Path("take.wav")).GetFrameCount(), 100u);
}

TEST_F(Recorder, AFileThatCannotBeWrittenRaisesTheFileErrorAfterClosing) {
  ASSERT_TRUE(record.StartRecording());
  Advance(100, 2);
  std::string name = folder.Path("no/such/folder/take.wav");
  try {
    static_cast<void>(record.SaveToFile(name, WaveRecord::kKeepExisting));  // throws
    FAIL() << "no file error";
  } catch (const CFileError& error) {
    EXPECT_EQ(error.GetCause(), CFileError::fileNotFound);
    EXPECT_EQ(error.GetFileName(), name);
  }
  // The device was closed before the file was tried, so the caller who catches the error has a
  // closed recorder.
  EXPECT_EQ(record.GetRecordedBytes(), -1);
  // The recording is still there to be saved elsewhere.
  ASSERT_TRUE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  EXPECT_EQ(LoadWave(folder.Path("take.wav")).GetFrameCount(), 100u);
}

TEST_F(Recorder, ACloseThatFailsLeavesTheRecordingUntouched) {
  ASSERT_TRUE(record.StartRecording());
  Advance(100, 2);
  // A failure set this way is used up by one call, which is why the second save below can close
  // the device without any reset.
  device.sim->FailCall(WaveInCall::Close, MMSYSERR_ERROR);
  // The close comes before any file is made, so a failed close is told by false and leaves nothing
  // under the target name.
  EXPECT_FALSE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("take.wav")));
  ASSERT_TRUE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  EXPECT_EQ(LoadWave(folder.Path("take.wav")).GetFrameCount(), 100u);
}

namespace {

ino_t InodeOf(const std::filesystem::path& path) {
  struct stat status {};
  // EXPECT and not ASSERT, since the fatal kind returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

}  // namespace

TEST_F(Recorder, SavesByRenameOnTheSameDiskAndByCopyAcrossDisks) {
  // A tmpfs is a file system of its own, and a rename cannot cross from one to another. A save
  // into it therefore has to copy.
  SmallTmpfs otherDisk(1 << 20);
  if (!otherDisk.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
  for (bool sameDisk : {true, false}) {
    SCOPED_TRACE(sameDisk ? "same disk" : "another disk");
    ASSERT_TRUE(record.StartRecording());
    Advance(4000, 2);
    const std::vector<std::string> recordings = state.Recordings();
    ASSERT_EQ(recordings.size(), 1u);
    const std::filesystem::path recording = state.RecordingsFolder() / recordings[0];
    // Taken while the recording still lies in the recordings folder, as a save on the same disk
    // moves it away. A rename keeps the inode, a copy gets a new one.
    const ino_t inode = InodeOf(recording);
    const std::string target = sameDisk ? folder.Path("take.wav") : otherDisk.Path("take.wav");
    ASSERT_TRUE(record.SaveToFile(target, WaveRecord::kReplaceExisting));
    // Checks both ways: the inodes must be equal in the first round and must differ in the second.
    EXPECT_EQ(InodeOf(target) == inode, sameDisk) << "moved, not copied, on the same disk";
    EXPECT_TRUE(state.Recordings().empty()) << "saved: nothing left to recover";
    CWave saved = LoadWave(target);
    ASSERT_EQ(saved.GetFrameCount(), 4000u);
    EXPECT_TRUE(Consecutive(FrameNumbers(saved), 0, 2));
    // Saved again, the same recording is copied from where the first save
    // put it, which stays.
    ASSERT_TRUE(record.SaveToFile(folder.Path("again.wav"), WaveRecord::kReplaceExisting));
    EXPECT_EQ(FileBytes(folder.Path("again.wav")), FileBytes(target));
    EXPECT_TRUE(std::filesystem::exists(target));
  }
}

TEST_F(Recorder, AFailedSaveKeepsTheRecordingInItsRecoveryFile) {
  ASSERT_TRUE(record.StartRecording());
  Advance(1000, 2);
  EXPECT_THROW(static_cast<void>(record.SaveToFile(folder.Path("no/such/take.wav"), WaveRecord::kReplaceExisting)),
               CFileError);
  const std::vector<std::string> recordings = state.Recordings();
  ASSERT_EQ(recordings.size(), 1u);
  // The file left behind loads as a complete wave file with all 1000 frames, so it can be
  // recovered without the recorder that made it.
  CWave kept = LoadWave((state.RecordingsFolder() / recordings[0]).string());
  EXPECT_EQ(kept.GetFrameCount(), 1000u);
  EXPECT_TRUE(Consecutive(FrameNumbers(kept), 0, 2));
}

// Why a start failed, each reason from what stood in its way; a start that
// then works says none.
TEST_F(Recorder, AFailedStartSaysWhy) {
  device.sim->FailCall(WaveInCall::Open, MMSYSERR_NODRIVER);
  EXPECT_FALSE(record.StartRecording());
  EXPECT_EQ(record.GetStartFailure(), WaveRecord::StartFailure::noServer);

  device.sim->FailCall(WaveInCall::Open, MMSYSERR_BADDEVICEID);
  EXPECT_FALSE(record.StartRecording());
  EXPECT_EQ(record.GetStartFailure(), WaveRecord::StartFailure::sourceMissing);

  // Here the open succeeds and the device turns down the start, which counts as refused and not as
  // a missing server or source.
  device.sim->FailCall(WaveInCall::Start, MMSYSERR_ERROR);
  EXPECT_FALSE(record.StartRecording());
  EXPECT_EQ(record.GetStartFailure(), WaveRecord::StartFailure::refused);

  {
    // Five seconds of room: the writer would stop the recording at once.
    const std::size_t files = state.Recordings().size();
    // 16000 is one second of the default format, 8000 frames of 2 bytes, so the disk seems to have
    // 80000 bytes left. The block ends this before the start that has to work.
    ScopedFreeDiskSpace nearlyFull([](int) { return std::int64_t{5} * 16000; });
    EXPECT_FALSE(record.StartRecording());
    EXPECT_EQ(record.GetStartFailure(), WaveRecord::StartFailure::diskFull);
    EXPECT_EQ(state.Recordings().size(), files) << "no file is left of it";
  }

  ASSERT_TRUE(record.StartRecording());
  EXPECT_EQ(record.GetStartFailure(), WaveRecord::StartFailure::none);
  ASSERT_TRUE(record.StopRecording());
  // A recordings folder that cannot be written.
  ASSERT_EQ(::chmod(state.RecordingsFolder().c_str(), 0500), 0);
  // Root may write whatever the mode says, and then the folder is no obstacle; the check is made
  // only where the mode takes effect.
  if (::access(state.RecordingsFolder().c_str(), W_OK) != 0) {
    EXPECT_FALSE(record.StartRecording());
    EXPECT_EQ(record.GetStartFailure(), WaveRecord::StartFailure::folderNotWritable);
  }
  ASSERT_EQ(::chmod(state.RecordingsFolder().c_str(), 0700), 0);
}

// A device that failed leaves the recording to go on with: on a device opened
// again, into the same file, after silence as long as the time it missed,
// which lies between the test's own readings of the clock around the gap.
TEST_F(Recorder, ARecordingGoesOnAfterItsDeviceFailedWithSilenceForTheGap) {
  using Clock = std::chrono::steady_clock;
  ASSERT_TRUE(record.StartRecording());
  Advance(8000, 2);
  const Clock::time_point beforeLoss = Clock::now();
  device.sim->DisconnectAll();
  const Clock::time_point afterLoss = Clock::now();
  EXPECT_FALSE(record.IsRecording());

  // Only the next open fails, so the first attempt to continue finds no server and the second one
  // succeeds. The failed attempt must not spoil the recording or shorten the gap.
  device.sim->FailCall(WaveInCall::Open, MMSYSERR_NODRIVER);
  EXPECT_FALSE(record.ContinueRecording()) << "no server yet";
  const Clock::time_point beforeContinue = Clock::now();
  ASSERT_TRUE(record.ContinueRecording());
  const Clock::time_point afterContinue = Clock::now();
  EXPECT_TRUE(record.IsRecording());
  Advance(4000, 2);

  const std::uint64_t silence = record.GetSilenceBytes();
  // 8000 Hz is 8 frames a millisecond, so microseconds times 8 / 1000 gives frames: a gap of 2500
  // µs makes 20.
  const auto frames = [](Clock::duration gap) {
    return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(gap).count() * 8 / 1000);
  };
  // The shortest the gap can have been, from after the loss to before the continuing; the next
  // line takes the longest. Silence is counted in bytes, 2 to a frame, and one frame either way
  // allows for rounding.
  EXPECT_GE(static_cast<std::int64_t>(silence / 2), frames(beforeContinue - afterLoss) - 1);
  EXPECT_LE(static_cast<std::int64_t>(silence / 2), frames(afterContinue - beforeLoss) + 1);
  // 8000 frames before the loss are 16000 bytes and the 4000 after it are 8000; the silence counts
  // as recorded too.
  EXPECT_EQ(record.GetRecordedBytes(), 16000 + static_cast<std::int64_t>(silence) + 8000);

  ASSERT_TRUE(record.StopRecording());
  ASSERT_TRUE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  CWave saved = LoadWave(folder.Path("take.wav"));
  const std::vector<std::uint32_t> numbers = FrameNumbers(saved);
  // The new device numbers its frames from 0 again, so its first frame looks like silence. The end
  // of the gap is therefore taken from the recorder's own count and not searched for among the
  // zeros.
  const auto gap = static_cast<std::ptrdiff_t>(silence / 2);
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(8000 + gap + 4000));
  EXPECT_TRUE(Consecutive({numbers.begin(), numbers.begin() + 8000}, 0, 2));
  EXPECT_TRUE(
      std::all_of(numbers.begin() + 8000, numbers.begin() + 8000 + gap, [](std::uint32_t n) { return n == 0; }));
  EXPECT_TRUE(Consecutive({numbers.begin() + 8000 + gap, numbers.end()}, 0, 2)) << "the new device's own frames";
}

// A recording paused when its device failed goes on paused, having missed
// nothing, and records once continued.
TEST_F(Recorder, APausedRecordingGoesOnPausedWithoutSilence) {
  ASSERT_TRUE(record.StartRecording());
  Advance(4000, 2);
  ASSERT_TRUE(record.PauseRecording());
  device.sim->DisconnectAll();
  ASSERT_TRUE(record.ContinueRecording());
  EXPECT_EQ(record.GetSilenceBytes(), 0u);
  Advance(1000, 2);
  // Still the 4000 frames of 2 bytes from before the loss, though the new device has delivered
  // 1000 more.
  EXPECT_EQ(record.GetRecordedBytes(), 8000) << "nothing is taken in while paused";
  ASSERT_TRUE(record.ResumeRecording());
  Advance(1000, 2);
  ASSERT_TRUE(record.StopRecording());
  ASSERT_TRUE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  // 4000 and the last 1000. The frames that came during the pause are missing, and no silence
  // stands in for them.
  EXPECT_EQ(LoadWave(folder.Path("take.wav")).GetFrameCount(), 5000u);
}

// What a new recording or the end of the program would leave behind: a take
// with sound that was not saved; and the discard that deletes it.
TEST_F(Recorder, AnUnsavedRecordingIsToldAndCanBeDiscarded) {
  EXPECT_FALSE(record.HasUnsavedRecording());
  ASSERT_TRUE(record.StartRecording());
  EXPECT_FALSE(record.HasUnsavedRecording()) << "no sound yet";
  Advance(1000, 2);
  EXPECT_TRUE(record.HasUnsavedRecording());
  ASSERT_TRUE(record.StopRecording());
  EXPECT_TRUE(record.HasUnsavedRecording());
  ASSERT_TRUE(record.SaveToFile(folder.Path("take.wav"), WaveRecord::kKeepExisting));
  EXPECT_FALSE(record.HasUnsavedRecording());

  ASSERT_TRUE(record.StartRecording());
  Advance(1000, 2);
  // Only the new take is here, as the save above moved the first one out of the folder.
  ASSERT_EQ(state.Recordings().size(), 1u);
  // Called while the recording is still running: the discard has to end the capture as well as
  // delete the file.
  EXPECT_TRUE(record.DiscardRecording());
  EXPECT_FALSE(record.HasUnsavedRecording());
  EXPECT_FALSE(record.HasRecording());
  EXPECT_TRUE(state.Recordings().empty());
  EXPECT_TRUE(std::filesystem::exists(folder.Path("take.wav"))) << "the saved take is the user's";
}

// The obstacle a start would meet now, found without starting anything; none
// once it is gone.
TEST_F(Recorder, TheObstacleToAStartIsFoundWithoutStarting) {
  EXPECT_EQ(record.FindStartObstacle(), WaveRecord::StartFailure::none);
  device.sim->SetDeviceCount(0);
  // No device at all is told as a missing source, not as a missing server.
  EXPECT_EQ(record.FindStartObstacle(), WaveRecord::StartFailure::sourceMissing);
  device.sim->SetDeviceCount(1);
  {
    ScopedFreeDiskSpace nearlyFull([](int) { return std::int64_t{5} * 16000; });
    EXPECT_EQ(record.FindStartObstacle(), WaveRecord::StartFailure::diskFull);
  }
  // 0500 takes away only the right to write; the folder can still be entered and listed.
  ASSERT_EQ(::chmod(state.RecordingsFolder().c_str(), 0500), 0);
  if (::access(state.RecordingsFolder().c_str(), W_OK) != 0) {
    EXPECT_EQ(record.FindStartObstacle(), WaveRecord::StartFailure::folderNotWritable);
  }
  // The mode is put back so that the folder is usable again for the last check and can be emptied
  // afterwards.
  ASSERT_EQ(::chmod(state.RecordingsFolder().c_str(), 0700), 0);
  EXPECT_EQ(record.FindStartObstacle(), WaveRecord::StartFailure::none);
  // Looking for obstacles must leave no trace: no device is left open and no recording file is
  // left behind, whatever the answer was.
  EXPECT_EQ(device.sim->OpenDeviceCount(), 0u);
  EXPECT_TRUE(state.Recordings().empty());
}
