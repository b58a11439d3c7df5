// The mixer routines and handlers against a real sound server.
#include "platform/winmm/MixerBackendFactory.h"
#include "recorder/mixer/MixerRoutines.h"
#include "recorder/mixer/RecordingSourceHandlers.h"
#include "recorder/mixer/RecordingSourceSelector.h"
#include "tests/mixer/MixerTestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one scope and puts it back after.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh empty folder, removed with everything in it at the end.
struct TemporaryFolder {
  TemporaryFolder() : path(Trimmed(CommandOutput("mktemp -d /tmp/mixer-test.XXXXXX"))) {}
  ~TemporaryFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  std::string path;
};

// A module loaded into the shared server for one test, unloaded however the
// test ends.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& arguments)
      : index_(Trimmed(CommandOutput("pactl load-module " + arguments))) {}
  ~LoadedModule() { Unload(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool Loaded() const { return !index_.empty(); }
  void Unload() {
    if (Loaded()) CommandOutput("pactl unload-module " + index_);
    index_.clear();
  }

 private:
  std::string index_;
};

class PulseMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SharedSoundServer() == nullptr) GTEST_SKIP() << "no private sound server (run through ./test)";
    restore_.emplace();
    handle_ = OpenMixer();
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override { CloseMixer(handle_); }

  ScopedMixerBackend pulse_{nullptr};  // the default backend: the server
  std::optional<SoundServerState> restore_;
  HMIXER handle_ = nullptr;
};

TEST_F(PulseMixerTest, ThePipeIsAMicrophoneAndTheSinksMonitorIsTheStereoMix) {
  const std::optional<MIXERLINEA> microphone = FindSourceLine(handle_, kSourceMicrophone);
  ASSERT_TRUE(microphone);
  EXPECT_EQ(microphone->dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  EXPECT_NE(std::string(microphone->szName).find("pipe"), std::string::npos) << microphone->szName;
  const std::optional<MIXERLINEA> stereoMix = FindSourceLine(handle_, kSourceStereoMix);
  ASSERT_TRUE(stereoMix);
  EXPECT_STREQ(stereoMix->szName, "Stereo Mix");
  EXPECT_GT(stereoMix->dwSource, microphone->dwSource);
  EXPECT_FALSE(FindSourceLine(handle_, kSourceCdPlayer));
}

TEST_F(PulseMixerTest, ReadsWhatAnotherProgramSet) {
  CommandOutput("pactl set-source-volume pipe 39321");
  CommandOutput("pactl set-source-volume virt.monitor 50%");
  EXPECT_EQ(GetSourceVolume(handle_, kSourceMicrophone), 39320);  // 39321 / 65536 of 65535
  EXPECT_EQ(GetSourceVolume(handle_, kSourceStereoMix), 32768);
  EXPECT_EQ(GetSourceVolumeMaximum(handle_, kSourceMicrophone), 65535);
  EXPECT_EQ(GetSourceVolumeMinimum(handle_, kSourceMicrophone), 0);
  CommandOutput("pactl set-source-volume pipe 0");
  EXPECT_EQ(GetSourceVolume(handle_, kSourceMicrophone), 0);
}

TEST_F(PulseMixerTest, EachReadSeesTheChangeMadeJustBeforeIt) {
  for (int step = 1; step <= 12; ++step) {
    const int raw = step * 5000;
    CommandOutput("pactl set-source-volume pipe " + std::to_string(raw));
    const long expected = (static_cast<long>(raw) * 65535 + 32768) / 65536;  // rounded share of 65535
    ASSERT_EQ(GetSourceVolume(handle_, kSourceMicrophone), expected) << raw;
    ASSERT_TRUE(SetSourceVolume(handle_, kSourceMicrophone, 1000 * step));
    ASSERT_EQ(GetSourceVolume(handle_, kSourceMicrophone), 1000 * step);
  }
}

TEST_F(PulseMixerTest, SetsTheSourceVolumeOnTheServer) {
  EXPECT_TRUE(SetSourceVolume(handle_, kSourceStereoMix, 25700));
  EXPECT_EQ(PactlSourceVolume("virt.monitor"), 25700);
  EXPECT_TRUE(SetSourceVolume(handle_, kSourceMicrophone, 65535));
  EXPECT_EQ(PactlSourceVolume("pipe"), 65536);
  EXPECT_TRUE(SetSourceVolume(handle_, kSourceMicrophone, 0));
  EXPECT_EQ(PactlSourceVolume("pipe"), 0);
  EXPECT_FALSE(SetSourceVolume(handle_, kSourceLineInput, 100));
}

TEST_F(PulseMixerTest, SelectingASourceMakesItTheDefaultSource) {
  EXPECT_TRUE(SelectRecordingSource(handle_, kSourceStereoMix));
  EXPECT_EQ(DefaultSource(), "virt.monitor");
  EXPECT_TRUE(SelectRecordingSource(handle_, kSourceMicrophone));
  EXPECT_EQ(DefaultSource(), "pipe");
  EXPECT_FALSE(SelectRecordingSource(handle_, 20));
  EXPECT_EQ(DefaultSource(), "pipe");
}

TEST_F(PulseMixerTest, PickingStereoMixLoadsTheSlidersAndRecordsFromTheMonitor) {
  CommandOutput("pactl set-source-volume pipe 40000");
  CommandOutput("pactl set-source-volume virt.monitor 100%");
  CommandOutput("pactl set-default-source pipe");
  RecordingSourceControls controls;
  controls.selectedItem = static_cast<int>(RecordingSourceItem::StereoMix);
  OnRecordingSourcePicked(handle_, controls);
  EXPECT_EQ(controls.volumeCaption, kStereoMixVolumeCaption);
  EXPECT_EQ(controls.microphoneSlider.maximum, 255);
  EXPECT_EQ(controls.microphoneSlider.position, 155);  // 40000 / 65536 of 65535, / 257
  EXPECT_EQ(controls.sourceSlider.position, 255);
  EXPECT_EQ(DefaultSource(), "virt.monitor");

  controls.sourceSlider.position = 100;
  OnSourceSliderMoved(handle_, controls);
  EXPECT_EQ(PactlSourceVolume("virt.monitor"), 25700);
}

TEST_F(PulseMixerTest, SeesASourceAddedOrRemovedByTheNextCall) {
  EXPECT_FALSE(FindSourceLine(handle_, kSourceLineInput));
  LoadedModule module("module-null-source source_name=mixertest_line description=Line_Input");
  ASSERT_TRUE(module.Loaded());
  const std::optional<MIXERLINEA> line = FindSourceLine(handle_, kSourceLineInput);
  EXPECT_TRUE(line);
  EXPECT_TRUE(SetSourceVolume(handle_, kSourceLineInput, 15000));
  EXPECT_EQ(PactlSourceVolume("mixertest_line"), 15000);
  EXPECT_TRUE(SelectRecordingSource(handle_, kSourceLineInput));
  EXPECT_EQ(DefaultSource(), "mixertest_line");
  module.Unload();
  EXPECT_FALSE(FindSourceLine(handle_, kSourceLineInput));
  EXPECT_EQ(GetSourceVolume(handle_, kSourceLineInput), -1);
}

TEST(PulseMixerWithoutServer, GivesHandleZeroAndEveryRoutineFails) {
  const TemporaryFolder empty;
  ASSERT_FALSE(empty.path.empty());
  ScopedEnvironment runtime("XDG_RUNTIME_DIR", empty.path);
  ScopedEnvironment home("HOME", empty.path);
  ScopedEnvironment server("PULSE_SERVER", "unix:" + empty.path + "/none");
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
  EXPECT_EQ(controls.microphoneSlider.maximum, 0);
  CloseMixer(handle);
}

// A server of the test's own in a fresh folder, stopped however the test
// ends, so that stopping it disturbs no other test.
class OwnSoundServer {
 public:
  OwnSoundServer() : script_(std::string(TEST_SOURCE_DIR) + "/scripts/sound-server") {}
  ~OwnSoundServer() { Stop(); }
  OwnSoundServer(const OwnSoundServer&) = delete;
  OwnSoundServer& operator=(const OwnSoundServer&) = delete;

  const std::string& Dir() const { return dir_.path; }
  bool Start() {
    return running_ = std::system((script_ + " start " + dir_.path + " 2>/dev/null").c_str()) == 0;
  }
  bool Stop() {
    if (!running_) return true;
    running_ = false;
    return std::system((script_ + " stop " + dir_.path).c_str()) == 0;
  }

 private:
  TemporaryFolder dir_;  // outlives the server in it
  std::string script_;
  bool running_ = false;
};

TEST(PulseMixerOwnServer, FailsWhileTheServerIsGoneAndWorksAgainWhenItIsBack) {
  if (SharedSoundServer() == nullptr) GTEST_SKIP() << "no sound server here (run through ./test)";
  OwnSoundServer server;
  ASSERT_FALSE(server.Dir().empty());
  ScopedEnvironment runtime("XDG_RUNTIME_DIR", server.Dir());
  ScopedEnvironment home("HOME", server.Dir() + "/home");
  ASSERT_TRUE(server.Start());
  ScopedMixerBackend pulse(nullptr);

  HMIXER handle = OpenMixer();
  ASSERT_NE(handle, nullptr);
  EXPECT_GE(GetSourceVolume(handle, kSourceMicrophone), 0);

  ASSERT_TRUE(server.Stop());
  EXPECT_EQ(GetSourceVolume(handle, kSourceMicrophone), -1);
  EXPECT_FALSE(SelectRecordingSource(handle, kSourceStereoMix));

  ASSERT_TRUE(server.Start());
  EXPECT_EQ(GetSourceVolume(handle, kSourceMicrophone), 65535);
  CloseMixer(handle);
}

}  // namespace
