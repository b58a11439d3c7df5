// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer functions on the shared private sound server.
#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/RecordingSourceChoice.h"
#include "platform/winmm/mixer.h"
#include "tests/mixer/MixerNoticeLog.h"
#include "tests/mixer/MixerTestServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the winmm mixer functions against a real sound server and checks them from both sides: what
// the program reads through the mixer, and what pactl reports. The fixture notes the server's
// default source, opens device 0 and, once a test ends, closes the handle and then puts the
// server's state back. The helpers build on each other: Destination gives the line id and the
// source count, Sources walks that count, and MuxDetails looks up the selector that Selection and
// Select work on. Tests count on the pipe being source 0 and the monitor source 1.
class PulseMixerFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once, with m_restore empty and m_handle null; TearDown still runs
    // after it.
    if (SharedSoundServer() == nullptr) GTEST_SKIP() << "no private sound server (run through ./test)";
    m_restore.emplace();
    ASSERT_EQ(mixerOpen(&m_handle, 0, 0, 0, 0), MMSYSERR_NOERROR);
  }
  void TearDown() override {
    // The server's state is put back later than this, when m_restore is destroyed with the
    // fixture.
    if (m_handle != nullptr) mixerClose(m_handle);
  }

  // The query functions take one object argument that may be a handle or a device id; their flags
  // say how to read it.
  HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_handle); }

  // The line is found by its component type, so no id has to be known beforehand. The helpers that
  // return a value check with EXPECT, because ASSERT needs a function returning void.
  MIXERLINEA Destination() {
    MIXERLINEA destination{};
    destination.cbStruct = sizeof destination;
    destination.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    EXPECT_EQ(mixerGetLineInfoA(Object(), &destination, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    return destination;
  }

  // Asks for each source by index, from 0 to cConnections - 1. Each record starts zeroed, so
  // dwDestination is 0 in every query.
  std::vector<MIXERLINEA> Sources() {
    const MIXERLINEA destination = Destination();
    std::vector<MIXERLINEA> sources;
    for (DWORD s = 0; s < destination.cConnections; ++s) {
      MIXERLINEA line{};
      line.cbStruct = sizeof line;
      line.dwSource = s;
      EXPECT_EQ(mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
      sources.push_back(line);
    }
    return sources;
  }

  // The MUX's booleans, one per source, read or set.
  std::vector<LONG> Selection() {
    // The details point into this vector, so it must live and keep its size until the mixer call
    // is done.
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> values;
    MIXERCONTROLDETAILS details = MuxDetails(values);
    EXPECT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    std::vector<LONG> selection;
    for (const MIXERCONTROLDETAILS_BOOLEAN& value : values) selection.push_back(value.fValue);
    return selection;
  }
  MMRESULT Select(const std::vector<LONG>& selection) {
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> values;
    MIXERCONTROLDETAILS details = MuxDetails(values);
    // A selection of the wrong length is refused here without reaching the mixer, so with two
    // sources Select({1}) gives this result too.
    if (values.size() != selection.size()) return MMSYSERR_INVALPARAM;
    for (std::size_t k = 0; k < values.size(); ++k) values[k].fValue = selection[k];
    return mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER);
  }

  // The details of the destination's MUX over `values`, one per source.
  MIXERCONTROLDETAILS MuxDetails(std::vector<MIXERCONTROLDETAILS_BOOLEAN>& values) {
    // The selector is looked up on each call, so its id and item count are what the mixer reports
    // at that moment.
    const MIXERLINEA destination = Destination();
    MIXERCONTROLA mux{};
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = destination.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof mux;
    controls.pamxctrl = &mux;
    EXPECT_EQ(mixerGetLineControlsA(Object(), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
    // Sized before data() is taken below, since assign may move the buffer. Two sources give two
    // zeroed booleans.
    values.assign(mux.cMultipleItems, {});
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = mux.dwControlID;
    // The whole selector is one channel; the sources are the items within it.
    details.cChannels = 1;
    details.cMultipleItems = mux.cMultipleItems;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
    details.paDetails = values.data();
    return details;
  }

  // Optional, so that it exists only when there is a server: its destructor runs commands that
  // need the server's folder.
  std::optional<SoundServerState> m_restore;
  HMIXER m_handle = nullptr;
};

TEST_F(PulseMixerFunctionsTest, OneMixerWhoseWaveInDestinationListsThePipeAndTheMonitor) {
  EXPECT_EQ(mixerGetNumDevs(), 1u);
  const std::vector<MIXERLINEA> sources = Sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  EXPECT_EQ(sources[0].cChannels, 2u);
  EXPECT_EQ(sources[0].cControls, 1u);
  EXPECT_EQ(sources[1].dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_ANALOG);
  EXPECT_STREQ(sources[1].szName, "Stereo Mix");
  EXPECT_NE(sources[0].dwLineID, sources[1].dwLineID);
}

// With no selection of the program's own standing, the MUX shows the server's default: the monitor
// is item 1, so it reads {0, 1}, and the pipe {1, 0}.
TEST_F(PulseMixerFunctionsTest, TheSelectorFollowsTheDefaultSourceOfTheServer) {
  SetDefaultSource("virt.monitor");
  EXPECT_EQ(Selection(), (std::vector<LONG>{0, 1}));
  SetDefaultSource("pipe");
  EXPECT_EQ(Selection(), (std::vector<LONG>{1, 0}));
}

// A selection is this program's own: the MUX reads it back, the streams of
// the process record from it (RecordingSourceChoice.h), and the desktop's default
// source stays the user's. A selection of none gives the choice back.
TEST_F(PulseMixerFunctionsTest, ASelectionIsTheProgramsOwnAndLeavesTheDefaultSourceAlone) {
  // The default starts on the source that is not selected next, so a reading of {0, 1} cannot be
  // the default showing through.
  SetDefaultSource("pipe");
  ASSERT_EQ(Select({0, 1}), MMSYSERR_NOERROR);
  EXPECT_EQ(Selection(), (std::vector<LONG>{0, 1}));
  EXPECT_EQ(DefaultSource(), "pipe");
  EXPECT_EQ(CurrentRecordingSourceChoice(), (RecordingSourceChoice{"virt.monitor", ""}));
  // The user's choice of default, made meanwhile, changes nothing of it.
  SetDefaultSource("virt.monitor");
  // Moving the default away and back ends on the pipe, whose reading would be {1, 0}; {0, 1} can
  // then come only from the selection.
  SetDefaultSource("pipe");
  EXPECT_EQ(Selection(), (std::vector<LONG>{0, 1}));
  ASSERT_EQ(Select({0, 0}), MMSYSERR_NOERROR);
  EXPECT_EQ(CurrentRecordingSourceChoice(), std::nullopt);
  EXPECT_EQ(Selection(), (std::vector<LONG>{1, 0})) << "the default source's line";
  EXPECT_EQ(DefaultSource(), "pipe");
  EXPECT_EQ(Select({1, 1}), MMSYSERR_INVALPARAM);
}

// The desktop's volume control (here pactl) changes a volume and the default
// source; a handle opened with a callback hears of both from the server.
TEST_F(PulseMixerFunctionsTest, AHandleWithACallbackHearsOfChangesMadeElsewhere) {
  // Read for their line ids. The notices below are matched by comparing the id they carry with a
  // line id, so the checks rely on a line's control having the same id as the line.
  const std::vector<MIXERLINEA> sources = Sources();
  const MIXERLINEA destination = Destination();
  MixerNoticeLog log;
  HMIXER notified = nullptr;
  ASSERT_EQ(
      mixerOpen(&notified, 0, reinterpret_cast<DWORD_PTR>(&MixerNoticeLog::Proc), log.Instance(), CALLBACK_FUNCTION),
      MMSYSERR_NOERROR);
  // The device keeps its lines from its first reading.
  MIXERLINEA first{};
  first.cbStruct = sizeof first;
  first.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  ASSERT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(notified), &first, MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_NOERROR);
  CommandOutput("pactl set-source-volume pipe 40%");
  EXPECT_TRUE(log.WaitFor([&](const MixerNoticeLog::Notice& notice) {
    return notice.handle == notified && notice.message == MM_MIXM_CONTROL_CHANGE && notice.id == sources.at(0).dwLineID;
  })) << "the pipe's VOLUME control";
  // Picks whichever source is not the default now, so the command always asks for a change. It
  // does not wait for the server itself; WaitFor below does, for up to five seconds.
  CommandOutput(DefaultSource() == "pipe" ? "pactl set-default-source virt.monitor" : "pactl set-default-source pipe");
  EXPECT_TRUE(log.WaitFor([&](const MixerNoticeLog::Notice& notice) {
    return notice.message == MM_MIXM_CONTROL_CHANGE && notice.id == destination.dwLineID;
  })) << "the MUX";
  // TearDown closes only m_handle. This handle's callback holds a pointer to the local log, so it
  // is closed while the log still exists.
  EXPECT_EQ(mixerClose(notified), MMSYSERR_NOERROR);
}

// A selection shows in the next read, one after the other.
TEST_F(PulseMixerFunctionsTest, ASelectionShowsInTheNextRead) {
  // Ten rounds of two selections make 20 pairs of a set and a read. From the second pair on, each
  // selection differs from the one before it, so a stale read would show.
  for (int round = 0; round < 10; ++round) {
    for (const std::vector<LONG>& selection : {std::vector<LONG>{1, 0}, std::vector<LONG>{0, 1}}) {
      ASSERT_EQ(Select(selection), MMSYSERR_NOERROR);
      EXPECT_EQ(Selection(), selection) << "round " << round;
    }
  }
}

TEST_F(PulseMixerFunctionsTest, ReadsAndSetsEachChannel) {
  // Two different raw volumes, so that swapped or merged channels would be noticed.
  CommandOutput("pactl set-source-volume pipe 16384 49152");
  const MIXERLINEA pipe = Sources().at(0);
  MIXERCONTROLA volume{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = pipe.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof volume;
  controls.pamxctrl = &volume;
  ASSERT_EQ(mixerGetLineControlsA(Object(), &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);

  MIXERCONTROLDETAILS_UNSIGNED values[2] = {};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = volume.dwControlID;
  details.cChannels = 2;
  // The size of one value, not of the array; cChannels says how many there are.
  details.cbDetails = sizeof values[0];
  details.paDetails = values;
  ASSERT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(values[0].dwValue, 16384u);  // 16384 / 65536 of 65535, rounded
  // 49152 / 65536 of 65535 is 49151.25, which rounds down, while 16384 gives 16383.75, which
  // rounds up.
  EXPECT_EQ(values[1].dwValue, 49151u);

  // The two ends of the mixer's range, again unequal: 65535 has to reach the server as its raw
  // 65536, and 0 as 0.
  values[0].dwValue = 65535;
  values[1].dwValue = 0;
  ASSERT_EQ(mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_NE(CommandOutput("pactl list sources").find("front-left: 65536 / 100% / 0.00 dB,   front-right: 0 /"),
            std::string::npos);
}

}  // namespace
