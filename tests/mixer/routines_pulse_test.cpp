// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer routines and handlers against a real sound server.
#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/RecordingSourceChoice.h"
#include "recorder/mixer/MixerRoutines.h"
#include "recorder/mixer/RecordingSourceHandlers.h"
#include "recorder/mixer/RecordingSourceSelector.h"
#include "tests/mixer/MixerTestServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// A module loaded into the shared server for one test, unloaded however the
// test ends.
class LoadedModule {
 public:
  // pactl prints the index of the module it loaded, and that index is needed to unload it. Empty
  // output counts as a failed load.
  explicit LoadedModule(const std::string& arguments)
      : m_index(Trimmed(CommandOutput("pactl load-module " + arguments))) {}
  ~LoadedModule() { Unload(); }
  // A copy would hold the same index and unload the module a second time.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool Loaded() const { return !m_index.empty(); }
  void Unload() {
    if (Loaded()) CommandOutput("pactl unload-module " + m_index);
    // Forgetting the index makes a later call do nothing, so a test may unload early and the
    // destructor still runs harmlessly.
    m_index.clear();
  }

 private:
  std::string m_index;
};

class PulseMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip ends SetUp here, but TearDown still runs, with m_handle null. CloseMixer has to
    // accept that.
    if (SharedSoundServer() == nullptr) GTEST_SKIP() << "no private sound server (run through ./test)";
    // Created once a server is known to be there; being optional, it stays empty in a skipped
    // test.
    m_restore.emplace();
    m_handle = OpenMixer();
    ASSERT_NE(m_handle, nullptr);
  }
  void TearDown() override { CloseMixer(m_handle); }

  ScopedMixerBackend m_pulse{nullptr};  // the default backend: the server
  std::optional<SoundServerState> m_restore;
  HMIXER m_handle = nullptr;
};

TEST_F(PulseMixerTest, ThePipeIsAMicrophoneAndTheSinksMonitorIsTheStereoMix) {
  const std::optional<MIXERLINEA> microphone = FindSourceLine(m_handle, kSourceMicrophone);
  ASSERT_TRUE(microphone);
  EXPECT_EQ(microphone->dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  EXPECT_NE(std::string(microphone->szName).find("pipe"), std::string::npos) << microphone->szName;
  const std::optional<MIXERLINEA> stereoMix = FindSourceLine(m_handle, kSourceStereoMix);
  ASSERT_TRUE(stereoMix);
  EXPECT_STREQ(stereoMix->szName, "Stereo Mix");
  // Monitors are listed after the other sources, so the stereo mix has the higher source index.
  EXPECT_GT(stereoMix->dwSource, microphone->dwSource);
  EXPECT_FALSE(FindSourceLine(m_handle, kSourceCdPlayer));
}

TEST_F(PulseMixerTest, ReadsWhatAnotherProgramSet) {
  CommandOutput("pactl set-source-volume pipe 39321");
  // 50 % is 32768 of 65536, or 32767.5 of 65535, which is read as 32768.
  CommandOutput("pactl set-source-volume virt.monitor 50%");
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), 39320);  // 39321 / 65536 of 65535
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceStereoMix), 32768);
  EXPECT_EQ(GetSourceVolumeMaximum(m_handle, kSourceMicrophone), 65535);
  EXPECT_EQ(GetSourceVolumeMinimum(m_handle, kSourceMicrophone), 0);
  CommandOutput("pactl set-source-volume pipe 0");
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), 0);
}

TEST_F(PulseMixerTest, EachReadSeesTheChangeMadeJustBeforeIt) {
  // Each round changes the volume once from outside and once through the mixer, and reads after
  // both. A value remembered from either change would show up at the next read.
  for (int step = 1; step <= 12; ++step) {
    const int raw = step * 5000;
    CommandOutput("pactl set-source-volume pipe " + std::to_string(raw));
    // Adding half the divisor rounds to nearest: 5000 stays 5000, while 60000 becomes 59999. The
    // product reaches about 3.9 billion, beyond a 32-bit int, so the multiplication has to be done
    // in the wider type.
    const long expected = (static_cast<long>(raw) * 65535 + 32768) / 65536;  // rounded share of 65535
    ASSERT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), expected) << raw;
    ASSERT_TRUE(SetSourceVolume(m_handle, kSourceMicrophone, 1000 * step));
    ASSERT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), 1000 * step);
  }
}

TEST_F(PulseMixerTest, SetsTheSourceVolumeOnTheServer) {
  EXPECT_TRUE(SetSourceVolume(m_handle, kSourceStereoMix, 25700));
  // Setting converts the other way: 25700 of 65535 is 25700.4 of 65536 and stays 25700, while the
  // full 65535 below becomes 65536.
  EXPECT_EQ(PactlSourceVolume("virt.monitor"), 25700);
  EXPECT_TRUE(SetSourceVolume(m_handle, kSourceMicrophone, 65535));
  EXPECT_EQ(PactlSourceVolume("pipe"), 65536);
  EXPECT_TRUE(SetSourceVolume(m_handle, kSourceMicrophone, 0));
  EXPECT_EQ(PactlSourceVolume("pipe"), 0);
  // No line of this class exists on the server, so there is nothing to set.
  EXPECT_FALSE(SetSourceVolume(m_handle, kSourceLineInput, 100));
}

// The recording source is the program's own choice: the desktop's default
// source stays as the user set it, whatever is selected.
TEST_F(PulseMixerTest, SelectingASourceLeavesTheDefaultSourceAlone) {
  // The default is set to the source that is not going to be selected, here and again below, so a
  // selection that moved it would be noticed.
  SetDefaultSource("pipe");
  EXPECT_TRUE(SelectRecordingSource(m_handle, kSourceStereoMix));
  EXPECT_EQ(DefaultSource(), "pipe");
  EXPECT_EQ(CurrentRecordingSourceChoice(), (RecordingSourceChoice{"virt.monitor", ""}));
  SetDefaultSource("virt.monitor");
  EXPECT_TRUE(SelectRecordingSource(m_handle, kSourceMicrophone));
  EXPECT_EQ(DefaultSource(), "virt.monitor");
  EXPECT_EQ(CurrentRecordingSourceChoice(), (RecordingSourceChoice{"pipe", ""}));
  // A number that no line answers to fails, and the earlier choice stays in force.
  EXPECT_FALSE(SelectRecordingSource(m_handle, 20));
  EXPECT_EQ(CurrentRecordingSourceChoice(), (RecordingSourceChoice{"pipe", ""}));
  // Following the system clears the program's own choice and leaves the default source as it is.
  EXPECT_TRUE(FollowSystemRecordingSource(m_handle));
  EXPECT_EQ(CurrentRecordingSourceChoice(), std::nullopt);
  EXPECT_EQ(DefaultSource(), "virt.monitor");
}

TEST_F(PulseMixerTest, PickingStereoMixLoadsTheSlidersAndRecordsFromTheMonitor) {
  CommandOutput("pactl set-source-volume pipe 40000");
  CommandOutput("pactl set-source-volume virt.monitor 100%");
  SetDefaultSource("pipe");
  RecordingSourceControls controls;
  controls.selectedItem = static_cast<int>(RecordingSourceItem::StereoMix);
  OnRecordingSourcePicked(m_handle, controls);
  EXPECT_EQ(controls.volumeCaption, kStereoMixVolumeCaption);
  // The sliders have 256 positions of 257 volume steps each: 65535 / 257 is 255.
  EXPECT_EQ(controls.microphoneSlider.maximum, 255);
  EXPECT_EQ(controls.microphoneSlider.position, 155);  // 40000 / 65536 of 65535, / 257
  EXPECT_EQ(controls.sourceSlider.position, 255);
  EXPECT_EQ(CurrentRecordingSourceChoice(), (RecordingSourceChoice{"virt.monitor", ""}));
  EXPECT_EQ(DefaultSource(), "pipe");

  // Position 100 stands for 100 * 257 = 25700, which has the same value on the server's scale
  // after rounding.
  controls.sourceSlider.position = 100;
  OnSourceSliderMoved(m_handle, controls);
  EXPECT_EQ(PactlSourceVolume("virt.monitor"), 25700);
}

TEST_F(PulseMixerTest, SeesASourceAddedOrRemovedByTheNextCall) {
  // Makes sure the line found later comes from the module loaded here.
  EXPECT_FALSE(FindSourceLine(m_handle, kSourceLineInput));
  // A pipe source: PipeWire's PulseAudio service has no null source.
  LoadedModule module("module-pipe-source source_name=mixertest_line file=" + std::string(SharedSoundServer()) +
                      "/line source_properties=device.description=Line_Input");
  ASSERT_TRUE(module.Loaded());
  const std::optional<MIXERLINEA> line = FindSourceLine(m_handle, kSourceLineInput);
  EXPECT_TRUE(line);
  EXPECT_TRUE(SelectRecordingSource(m_handle, kSourceLineInput));
  EXPECT_EQ(CurrentRecordingSourceChoice(), (RecordingSourceChoice{"mixertest_line", ""}));
  // WirePlumber puts a new source's volume back to 100 % while it sets the
  // source up: a volume set before that does not hold, one set after does.
  bool held = false;
  for (int attempt = 0; attempt < 50 && !held; ++attempt) {
    ASSERT_TRUE(SetSourceVolume(m_handle, kSourceLineInput, 15000));
    // Both the server's own view and the mixer's have to agree. Either one alone could still show
    // the old volume while the source is being set up.
    held = PactlSourceVolume("mixertest_line") == 15000 && GetSourceVolume(m_handle, kSourceLineInput) == 15000;
  }
  EXPECT_TRUE(held);
  // Unloaded by hand because the rest of the test checks how the mixer behaves without the source.
  module.Unload();
  // PipeWire's PulseAudio service answers the unload before the source has
  // left its graph; the server's own list shows when it has.
  ASSERT_TRUE(
      WaitUntil([] { return CommandOutput("pactl list short sources").find("mixertest_line") == std::string::npos; }));
  EXPECT_FALSE(FindSourceLine(m_handle, kSourceLineInput));
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceLineInput), -1);
}

TEST(PulseMixerWithoutServer, GivesHandleZeroAndEveryRoutineFails) {
  // An empty folder stands in for the runtime and home folders, so neither can lead the client to
  // a server that happens to be running. The address set below names a socket that does not exist
  // in it.
  const TemporaryFolder empty;
  ASSERT_FALSE(empty.Root().empty());
  ScopedEnvironment environment;
  environment.Set("XDG_RUNTIME_DIR", empty.Root().string());
  environment.Set("HOME", empty.Root().string());
  environment.Set("PULSE_SERVER", "unix:" + empty.Path("none"));
  // Comes after the environment so the default backend works under these settings, and goes away
  // before they are put back.
  ScopedMixerBackend pulse(nullptr);

  EXPECT_EQ(mixerGetNumDevs(), 0u);
  HMIXER handle = OpenMixer();
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(GetSourceVolume(handle, kSourceMicrophone), -1);
  EXPECT_FALSE(SetSourceVolume(handle, kSourceMicrophone, 100));
  EXPECT_FALSE(SelectRecordingSource(handle, kSourceStereoMix));
  RecordingSourceControls controls;
  controls.selectedItem = static_cast<int>(RecordingSourceItem::StereoMix);
  OnRecordingSourcePicked(handle, controls);
  // With a working mixer the maximum is 255; here the handler leaves it at 0.
  EXPECT_EQ(controls.microphoneSlider.maximum, 0);
  CloseMixer(handle);
}

// A server of the test's own in a fresh folder, stopped however the test
// ends, so that stopping it disturbs no other test.
class OwnSoundServer {
 public:
  OwnSoundServer() : m_script(std::string(TEST_SOURCE_DIR) + "/scripts/sound-server") {}
  ~OwnSoundServer() { Stop(); }
  OwnSoundServer(const OwnSoundServer&) = delete;
  OwnSoundServer& operator=(const OwnSoundServer&) = delete;

  std::string Dir() const { return m_dir.Root().string(); }
  // An exit status of zero counts as started. After a failed start m_running stays false, and Stop
  // has nothing to do.
  bool Start() { return m_running = std::system((m_script + " start " + Dir() + " 2>/dev/null").c_str()) == 0; }
  bool Stop() {
    if (!m_running) return true;
    // Cleared before the script runs, so even a failed stop is not tried again by the destructor.
    m_running = false;
    return std::system((m_script + " stop " + Dir()).c_str()) == 0;
  }

 private:
  TemporaryFolder m_dir;  // outlives the server in it
  std::string m_script;
  bool m_running = false;
};

TEST(PulseMixerOwnServer, FailsWhileTheServerIsGoneAndWorksAgainWhenItIsBack) {
  // The shared server is not used below; its presence shows that a server can be run here at all.
  if (SharedSoundServer() == nullptr) GTEST_SKIP() << "no sound server here (run through ./test)";
  OwnSoundServer server;
  ASSERT_FALSE(server.Dir().empty());
  ScopedEnvironment environment;
  // Set before the server starts and before the backend is made, so both use this folder and not
  // the shared server's.
  environment.Set("XDG_RUNTIME_DIR", server.Dir());
  environment.Set("HOME", server.Dir() + "/home");
  ASSERT_TRUE(server.Start());
  ScopedMixerBackend pulse(nullptr);

  HMIXER handle = OpenMixer();
  ASSERT_NE(handle, nullptr);
  EXPECT_GE(GetSourceVolume(handle, kSourceMicrophone), 0);

  ASSERT_TRUE(server.Stop());
  // The handle outlives the server: calls through it fail while the server is away.
  EXPECT_EQ(GetSourceVolume(handle, kSourceMicrophone), -1);
  EXPECT_FALSE(SelectRecordingSource(handle, kSourceStereoMix));

  ASSERT_TRUE(server.Start());
  // The same handle works again without being reopened. The expected volume is full, as the
  // restarted server gives the source 100 %.
  EXPECT_EQ(GetSourceVolume(handle, kSourceMicrophone), 65535);
  CloseMixer(handle);
}

}  // namespace
