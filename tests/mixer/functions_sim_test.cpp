// SPDX-License-Identifier: GPL-3.0-or-later
// The published mixer functions over the scripted backend: handles, object
// flags, and how the records are checked and filled.
#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/MixerExports.h"
#include "platform/winmm/mixer.h"
#include "platform/winmm/sim/SimMixerBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the winmm mixer functions over a scripted backend, with no sound server involved. The
// fixture installs the backend, scripts one wave-in destination with two sources and opens a
// handle; each test then fills a record, makes a call and compares the result code and the filled
// fields, or the backend's topology after a set. Refusals are tested by spoiling a record or its
// flags. The small helpers build zeroed records with their size fields set, which the functions
// check. The last test needs no handle: it looks the functions up by name.
constexpr DWORD kDestination = 0xFFFF0000;
// The fixture gives these two ids to the sources it scripts. The destination's id is not passed
// in, only expected back.
constexpr DWORD kMicrophone = 0x101;
constexpr DWORD kStereoMix = 0x201;

class MixerFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MixerSourceLineState microphone =
        SimSourceLine(kMicrophone, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 40000);
    // Unequal channels, so a read that swaps them or repeats the first one is caught.
    microphone.volume = {40000, 20000};
    // The last argument makes this line mono: it reads back with cChannels 1, where the microphone
    // has 2.
    MixerSourceLineState stereoMix =
        SimSourceLine(kStereoMix, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 30000, 1);
    // The lines must be scripted before the handle is opened and used. The selection starts on the
    // first source, the microphone.
    m_backend->SetTopology(SimWaveInMixer({microphone, stereoMix}));
    ASSERT_EQ(mixerOpen(&m_handle, 0, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_NE(m_handle, nullptr);
  }

  void TearDown() override {
    // Null when a test has closed the handle itself; such a test must clear m_handle to avoid a
    // second close here.
    if (m_handle != nullptr) mixerClose(m_handle);
  }

  HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_handle); }

  // cbStruct has to be set before each query, as a record that states too small a size is refused.
  static MIXERLINEA NewLine() {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    return line;
  }

  // Returns the result instead of asserting on it, so tests can also ask for controls that a line
  // does not have. The control is written only through `control`; the request record is dropped.
  MMRESULT Control(DWORD lineId, DWORD type, MIXERCONTROLA& control, DWORD query = MIXER_GETLINECONTROLSF_ONEBYTYPE) {
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = lineId;
    controls.dwControlType = type;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    return mixerGetLineControlsA(Object(), &controls, MIXER_OBJECTF_HMIXER | query);
  }

  // `items` is 0 for a volume and the number of sources for a selector. `size` is that of one
  // value, and `data` must outlive the returned record, which only points to it.
  static MIXERCONTROLDETAILS Details(DWORD controlId, DWORD channels, DWORD items, DWORD size, void* data) {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = controlId;
    details.cChannels = channels;
    details.cMultipleItems = items;
    details.cbDetails = size;
    details.paDetails = data;
    return details;
  }

  // Order matters: m_scope is built from m_backend, so m_backend is declared first. TearDown runs
  // before either is destroyed, so its mixerClose still meets the scripted backend.
  std::shared_ptr<SimMixerBackend> m_backend = std::make_shared<SimMixerBackend>();
  ScopedMixerBackend m_scope{m_backend};
  HMIXER m_handle = nullptr;
};

TEST_F(MixerFunctionsTest, OpenRefusesWhatItCannotDo) {
  EXPECT_EQ(mixerOpen(nullptr, 0, 0, 0, 0), MMSYSERR_INVALPARAM);
  // Starts as something other than null, so the check below proves that a refused open writes
  // null.
  HMIXER other = reinterpret_cast<HMIXER>(std::uintptr_t{1});
  constexpr DWORD kCallbackWindow = 0x00010000;
  EXPECT_EQ(mixerOpen(&other, 0, 0x1234, 0, kCallbackWindow), MMSYSERR_INVALFLAG);
  EXPECT_EQ(other, nullptr);
  // There is one device, so 0 is the only good id and 1 is the first bad one.
  EXPECT_EQ(mixerOpen(&other, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
  m_backend->SetDeviceCount(0);
  EXPECT_EQ(mixerGetNumDevs(), 0u);
  EXPECT_EQ(mixerOpen(&other, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(other, nullptr);
}

TEST_F(MixerFunctionsTest, HandlesArePositiveAndNeverHandedOutTwice) {
  // Seeded with the fixture's handle, which stays open, so the new ones must differ from it as
  // well.
  std::set<HMIXER> seen{m_handle};
  for (int i = 0; i < 20; ++i) {
    HMIXER handle = nullptr;
    ASSERT_EQ(mixerOpen(&handle, 0, 0, 0, 0), MMSYSERR_NOERROR);
    // Looks at the low 32 bits as a signed number: a handle such as 0x80000000 would count as
    // negative and fail.
    EXPECT_GT(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(handle)), 0);
    // insert reports false for a value already in the set. Each handle is closed before the next
    // open, so reusing a freed value would be caught here.
    EXPECT_TRUE(seen.insert(handle).second);
    EXPECT_EQ(mixerClose(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(handle), MMSYSERR_INVALHANDLE);
  }
}

TEST_F(MixerFunctionsTest, TakesTheHandleUnderEitherObjectFlagAndADeviceIdUnderTheMixerFlag) {
  MIXERLINEA line = NewLine();
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  // Under the mixer flag an open handle is accepted in place of a device id.
  EXPECT_EQ(mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_NOERROR);
  // A device id travels in the pointer-sized object argument, so null means device 0 under the
  // mixer flag. Under the handle flag, below, the same value is no open handle.
  HMIXEROBJ deviceZero = nullptr;
  EXPECT_EQ(mixerGetLineInfoA(deviceZero, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(mixerGetLineInfoA(deviceZero, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_INVALHANDLE);
  // 3 is neither an open handle nor a device. Under the mixer flag that is a bad device id, not a
  // bad handle.
  EXPECT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(std::uintptr_t{3}), &line,
                              MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_BADDEVICEID);
  // An object kind other than the two mixer ones is refused by its flag, even though the handle is
  // good.
  constexpr DWORD kObjectWaveIn = 0x20000000;
  EXPECT_EQ(mixerGetLineInfoA(Object(), &line, kObjectWaveIn | MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_INVALFLAG);

  // The value is kept for the last check, while m_handle is cleared so that TearDown does not
  // close it again.
  const HMIXER closed = m_handle;
  mixerClose(m_handle);
  m_handle = nullptr;
  EXPECT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(closed), &line,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_INVALHANDLE);
}

TEST_F(MixerFunctionsTest, DescribesTheDestinationAndItsSources) {
  MIXERLINEA destination = NewLine();
  destination.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  ASSERT_EQ(mixerGetLineInfoA(Object(), &destination, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
  // Ten four-byte fields (40), names of 16 and 64 bytes and a Target of 48 make 168, with dwUser
  // at four bytes.
  EXPECT_EQ(destination.cbStruct, 168u);
  EXPECT_EQ(destination.dwDestination, 0u);
  EXPECT_EQ(destination.dwLineID, kDestination);
  // The two connections are the two sources; the one control is the selector.
  EXPECT_EQ(destination.cConnections, 2u);
  EXPECT_EQ(destination.cControls, 1u);
  EXPECT_EQ(destination.Target.dwType, MIXERLINE_TARGETTYPE_WAVEIN);
  EXPECT_STREQ(destination.Target.szPname, "Scripted Mixer");

  MIXERLINEA source = NewLine();
  source.dwDestination = 0;
  source.dwSource = 1;
  ASSERT_EQ(mixerGetLineInfoA(Object(), &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(source.dwSource, 1u);
  EXPECT_EQ(source.dwLineID, kStereoMix);
  EXPECT_EQ(source.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_ANALOG);
  EXPECT_TRUE(source.fdwLine & MIXERLINE_LINEF_SOURCE);
  EXPECT_EQ(source.cChannels, 1u);
  EXPECT_EQ(source.cConnections, 0u);
  EXPECT_EQ(source.cControls, 1u);
  EXPECT_STREQ(source.szName, "Stereo Mix");

  // Only the id is given. Two channels in the answer show that it is the microphone, as Stereo Mix
  // has one.
  MIXERLINEA byId = NewLine();
  byId.dwLineID = kMicrophone;
  ASSERT_EQ(mixerGetLineInfoA(Object(), &byId, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
  EXPECT_EQ(byId.dwSource, 0u);
  EXPECT_EQ(byId.cChannels, 2u);

  MIXERLINEA first = NewLine();
  first.dwDestination = 0;
  ASSERT_EQ(mixerGetLineInfoA(Object(), &first, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);
  EXPECT_EQ(first.dwLineID, kDestination);
}

TEST_F(MixerFunctionsTest, RefusesLinesThatAreNotThereAndRecordsTooSmall) {
  struct Case {
    DWORD query;
    DWORD destination, source, lineId, componentType;
    MMRESULT expected;
  };
  // Each row fills only the fields its query reads. With one destination and two sources,
  // destination 1 and source 2 are the first indexes past the end. A query of 4 is refused as a
  // flag rather than as a missing line.
  const Case cases[] = {
      {MIXER_GETLINEINFOF_DESTINATION, 1, 0, 0, 0, MIXERR_INVALLINE},
      {MIXER_GETLINEINFOF_SOURCE, 0, 2, 0, 0, MIXERR_INVALLINE},
      {MIXER_GETLINEINFOF_SOURCE, 1, 0, 0, 0, MIXERR_INVALLINE},
      {MIXER_GETLINEINFOF_LINEID, 0, 0, 0x999, 0, MIXERR_INVALLINE},
      {MIXER_GETLINEINFOF_COMPONENTTYPE, 0, 0, 0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERR_INVALLINE},
      {4, 0, 0, 0, 0, MMSYSERR_INVALFLAG},
  };
  for (const Case& c : cases) {
    MIXERLINEA line = NewLine();
    line.dwDestination = c.destination;
    line.dwSource = c.source;
    line.dwLineID = c.lineId;
    line.dwComponentType = c.componentType;
    EXPECT_EQ(mixerGetLineInfoA(Object(), &line, c.query), c.expected) << c.query;
  }
  MIXERLINEA small = NewLine();
  // Four bytes short of the 168 a full record takes. The component type is a good one, so the size
  // alone causes the refusal.
  small.cbStruct = 164;
  small.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  EXPECT_EQ(mixerGetLineInfoA(Object(), &small, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_INVALPARAM);
  EXPECT_EQ(mixerGetLineInfoA(Object(), nullptr, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_INVALPARAM);
}

TEST_F(MixerFunctionsTest, CutsLongNamesAtACharacterBoundary) {
  // Three-byte characters: 63 bytes fit the long name, 15 the short one.
  std::string name;
  // 40 characters make 120 bytes, more than either field holds. 21 of them (63 bytes) and the
  // terminator fill the 64 bytes of szName; 5 of them (15 bytes) and the terminator fill the 16 of
  // szShortName.
  for (int i = 0; i < 40; ++i) name += "麦";
  // The topology is replaced under the open handle, which then answers from the new lines.
  m_backend->SetTopology(SimWaveInMixer({SimSourceLine(kMicrophone, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, name)}));
  MIXERLINEA line = NewLine();
  line.dwLineID = kMicrophone;
  ASSERT_EQ(mixerGetLineInfoA(Object(), &line, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
  EXPECT_EQ(std::string(line.szName), name.substr(0, 63));
  EXPECT_EQ(std::string(line.szShortName), name.substr(0, 15));
}

TEST_F(MixerFunctionsTest, FindsEachLinesControlByTypeAndById) {
  MIXERCONTROLA volume{};
  ASSERT_EQ(Control(kMicrophone, MIXERCONTROL_CONTROLTYPE_VOLUME, volume), MMSYSERR_NOERROR);
  // Five four-byte fields (20), names of 16 and 64 bytes, and 24 each for Bounds and Metrics make
  // 148.
  EXPECT_EQ(volume.cbStruct, 148u);
  EXPECT_EQ(volume.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(volume.Bounds.dwMinimum, 0u);
  EXPECT_EQ(volume.Bounds.dwMaximum, 65535u);
  EXPECT_EQ(volume.cMultipleItems, 0u);

  MIXERCONTROLA mux{};
  ASSERT_EQ(Control(kDestination, MIXERCONTROL_CONTROLTYPE_MUX, mux), MMSYSERR_NOERROR);
  EXPECT_EQ(mux.cMultipleItems, 2u);
  EXPECT_TRUE(mux.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE);

  // The two results tell the cases apart: a line that exists but lacks a control of that type
  // gives MIXERR_INVALCONTROL, an unknown line MIXERR_INVALLINE. The destination's selector is
  // scripted as a MUX, so asking for the MIXER type fails too.
  MIXERCONTROLA none{};
  EXPECT_EQ(Control(kMicrophone, MIXERCONTROL_CONTROLTYPE_MUX, none), MIXERR_INVALCONTROL);
  EXPECT_EQ(Control(kDestination, MIXERCONTROL_CONTROLTYPE_MIXER, none), MIXERR_INVALCONTROL);
  EXPECT_EQ(Control(0x999, MIXERCONTROL_CONTROLTYPE_VOLUME, none), MIXERR_INVALLINE);

  MIXERCONTROLA byId{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof controls;
  // A lookup by id needs no line; dwLineID starts at 0 and comes back as the line that owns the
  // control.
  controls.dwControlID = volume.dwControlID;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof byId;
  controls.pamxctrl = &byId;
  ASSERT_EQ(mixerGetLineControlsA(Object(), &controls, MIXER_GETLINECONTROLSF_ONEBYID), MMSYSERR_NOERROR);
  EXPECT_EQ(controls.dwLineID, kMicrophone);
  EXPECT_EQ(byId.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);

  controls.dwLineID = kStereoMix;
  EXPECT_EQ(mixerGetLineControlsA(Object(), &controls, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_NOERROR);
  // A query for all controls must ask for exactly as many as the line has. Stereo Mix has one, so
  // 1 passed above and 2 is refused.
  controls.cControls = 2;
  EXPECT_EQ(mixerGetLineControlsA(Object(), &controls, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_INVALPARAM);
  controls.cControls = 1;
  // Four bytes short of a full MIXERCONTROLA; the count was put right first so that only the size
  // is wrong.
  controls.cbmxctrl = 144;
  EXPECT_EQ(mixerGetLineControlsA(Object(), &controls, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_INVALPARAM);
}

TEST_F(MixerFunctionsTest, ReadsAVolumePerChannelOrAsTheFirstChannel) {
  MIXERCONTROLA volume{};
  ASSERT_EQ(Control(kMicrophone, MIXERCONTROL_CONTROLTYPE_VOLUME, volume), MMSYSERR_NOERROR);
  MIXERCONTROLDETAILS_UNSIGNED values[2] = {{7}, {7}};
  MIXERCONTROLDETAILS details = Details(volume.dwControlID, 2, 0, sizeof values[0], values);
  ASSERT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(values[0].dwValue, 40000u);
  EXPECT_EQ(values[1].dwValue, 20000u);

  // Marked again with 7 to show that a one-channel read leaves the second value alone. The one
  // value is the first channel's 40000, not the average of 30000.
  values[1].dwValue = 7;
  details.cChannels = 1;
  ASSERT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(values[0].dwValue, 40000u);
  EXPECT_EQ(values[1].dwValue, 7u);
}

// Each record differs from a good one-channel read in one field only.
TEST_F(MixerFunctionsTest, RefusesAVolumeReadOfTheWrongShape) {
  MIXERCONTROLA volume{};
  ASSERT_EQ(Control(kMicrophone, MIXERCONTROL_CONTROLTYPE_VOLUME, volume), MMSYSERR_NOERROR);
  MIXERCONTROLDETAILS_UNSIGNED values[2] = {{7}, {7}};
  MIXERCONTROLDETAILS good = Details(volume.dwControlID, 1, 0, sizeof values[0], values);
  // The unchanged record has to succeed first, so that each refusal below is due to the one
  // change.
  ASSERT_EQ(mixerGetControlDetailsA(Object(), &good, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  // The lambdas capture nothing, so they convert to plain function pointers. The last row leaves
  // the record as it is and differs only in its flags.
  const struct {
    const char* name;
    void (*change)(MIXERCONTROLDETAILS&);
    DWORD flags;
    MMRESULT result;
  } cases[] = {
      {"three channels", [](MIXERCONTROLDETAILS& d) { d.cChannels = 3; }, 0, MMSYSERR_INVALPARAM},
      {"items of a volume", [](MIXERCONTROLDETAILS& d) { d.cMultipleItems = 2; }, 0, MMSYSERR_INVALPARAM},
      {"a value of two bytes", [](MIXERCONTROLDETAILS& d) { d.cbDetails = 2; }, 0, MMSYSERR_INVALPARAM},
      {"no such control", [](MIXERCONTROLDETAILS& d) { d.dwControlID = 0x999; }, 0, MIXERR_INVALCONTROL},
      {"the texts of a volume", [](MIXERCONTROLDETAILS&) {}, MIXER_GETCONTROLDETAILSF_LISTTEXT, MMSYSERR_INVALPARAM},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the changes from adding up. The copies still share the
    // values array through paDetails, and the good read has written to it, so it is set back to 7
    // each time.
    MIXERCONTROLDETAILS details = good;
    c.change(details);
    values[0].dwValue = values[1].dwValue = 7;
    EXPECT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER | c.flags), c.result) << c.name;
    EXPECT_EQ(values[0].dwValue, 7u) << c.name << ": a refused read writes nothing";
  }
}

TEST_F(MixerFunctionsTest, ListsTheSelectorsItemsAndWhichOneRecords) {
  MIXERCONTROLA mux{};
  ASSERT_EQ(Control(kDestination, MIXERCONTROL_CONTROLTYPE_MUX, mux), MMSYSERR_NOERROR);
  MIXERCONTROLDETAILS_LISTTEXTA items[2] = {};
  // One channel with two items, each item being a list text record for one source.
  MIXERCONTROLDETAILS details = Details(mux.dwControlID, 1, 2, sizeof items[0], items);
  ASSERT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
            MMSYSERR_NOERROR);
  // The item's two parameters name the source line: its id, then its component type.
  EXPECT_EQ(items[0].dwParam1, kMicrophone);
  EXPECT_EQ(items[0].dwParam2, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  EXPECT_STREQ(items[0].szName, "Microphone");
  EXPECT_EQ(items[1].dwParam1, kStereoMix);
  EXPECT_STREQ(items[1].szName, "Stereo Mix");

  // 5 is neither 0 nor 1, so the checks show that both booleans were written, the unselected one
  // too.
  MIXERCONTROLDETAILS_BOOLEAN on[2] = {{5}, {5}};
  details = Details(mux.dwControlID, 1, 2, sizeof on[0], on);
  ASSERT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(on[0].fValue, 1);
  EXPECT_EQ(on[1].fValue, 0);

  // The item count must match the selector's. It is put back to 2 before the channel count is
  // spoiled, so each refusal has one cause.
  details.cMultipleItems = 1;
  EXPECT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
  details.cMultipleItems = 2;
  details.cChannels = 2;
  EXPECT_EQ(mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
}

TEST_F(MixerFunctionsTest, SetsAVolumeWithinItsBoundsOnly) {
  MIXERCONTROLA volume{};
  ASSERT_EQ(Control(kMicrophone, MIXERCONTROL_CONTROLTYPE_VOLUME, volume), MMSYSERR_NOERROR);
  MIXERCONTROLDETAILS_UNSIGNED values[2] = {{1000}, {2000}};
  MIXERCONTROLDETAILS details = Details(volume.dwControlID, 2, 0, sizeof values[0], values);
  ASSERT_EQ(mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  // Reads the backend afresh on each call, so the checks see what really arrived there and not
  // just the result code.
  auto microphone = [&] { return m_backend->Topology().destinations[0].sources[0].volume; };
  EXPECT_EQ(microphone(), (std::vector<DWORD>{1000, 2000}));

  // With one channel the value goes to every channel of the line: both become 3000, and the 2000
  // still in values[1] is ignored.
  details.cChannels = 1;
  values[0].dwValue = 3000;
  ASSERT_EQ(mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(microphone(), (std::vector<DWORD>{3000, 3000}));

  // One past the maximum of 65535. It is refused, not cut down to the maximum, and the volume
  // stays as it was.
  values[0].dwValue = 65536;
  EXPECT_EQ(mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
  EXPECT_EQ(microphone(), (std::vector<DWORD>{3000, 3000}));
  constexpr DWORD kSetCustom = 1;
  // A value within bounds, so that only the flag can be the reason for the refusal.
  values[0].dwValue = 100;
  EXPECT_EQ(mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER | kSetCustom), MMSYSERR_INVALFLAG);
  EXPECT_EQ(microphone(), (std::vector<DWORD>{3000, 3000}));
}

// A MUX takes one source, or none, which gives the choice back to the
// system (here the selection the test scripted); never two.
TEST_F(MixerFunctionsTest, AMuxTakesOneSourceOrNoneAndAMixerAnySet) {
  MIXERCONTROLA mux{};
  ASSERT_EQ(Control(kDestination, MIXERCONTROL_CONTROLTYPE_MUX, mux), MMSYSERR_NOERROR);
  // Both sources on, which a MUX refuses; the scripted selection must then be unchanged.
  MIXERCONTROLDETAILS_BOOLEAN on[2] = {{1}, {1}};
  MIXERCONTROLDETAILS details = Details(mux.dwControlID, 1, 2, sizeof on[0], on);
  auto selected = [&] { return m_backend->Topology().destinations[0].selected; };
  EXPECT_EQ(mixerSetControlDetails(Object(), &details, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(selected(), (std::vector<bool>{true, false}));
  // details points at this array, so changing it changes what the next set sends, here {0, 1}.
  on[0].fValue = 0;
  EXPECT_EQ(mixerSetControlDetails(Object(), &details, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(selected(), (std::vector<bool>{false, true}));
  // Now {0, 0}: the selection goes back to the scripted one, the microphone, instead of becoming
  // empty.
  on[1].fValue = 0;
  EXPECT_EQ(mixerSetControlDetails(Object(), &details, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(selected(), (std::vector<bool>{true, false}));

  // This is a copy; the backend takes the new selector type only with SetTopology.
  MixerTopology topology = m_backend->Topology();
  topology.destinations[0].selector = MixerSelectorType::Mixer;
  m_backend->SetTopology(topology);
  MIXERCONTROLA mixer{};
  ASSERT_EQ(Control(kDestination, MIXERCONTROL_CONTROLTYPE_MIXER, mixer), MMSYSERR_NOERROR);
  // details still carries the id read for the MUX, so this set relies on the selector keeping its
  // id when its type changes.
  on[0].fValue = 1;
  on[1].fValue = 1;
  EXPECT_EQ(mixerSetControlDetails(Object(), &details, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(selected(), (std::vector<bool>{true, true}));
}

TEST_F(MixerFunctionsTest, AChosenFailureEndsTheCallWithItsResult) {
  // The failure is limited to source queries for index 1, so the same query for source 0 still
  // succeeds.
  m_backend->Fail({MixerFunction::GetLineInfo, MIXER_GETLINEINFOF_SOURCE, 1u, MMSYSERR_NODRIVER});
  MIXERLINEA line = NewLine();
  line.dwSource = 0;
  EXPECT_EQ(mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
  line.dwSource = 1;
  EXPECT_EQ(mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NODRIVER);
  // With neither a query nor an index named, the failure applies to the close below.
  m_backend->Fail({MixerFunction::Close, std::nullopt, std::nullopt, MMSYSERR_ERROR});
  // A close that fails leaves the handle open: once the failure is cleared, the same handle closes
  // normally.
  EXPECT_EQ(mixerClose(m_handle), MMSYSERR_ERROR);
  m_backend->ClearFailures();
  EXPECT_EQ(mixerClose(m_handle), MMSYSERR_NOERROR);
  m_handle = nullptr;
}

TEST(MixerExports, OffersEachFunctionByItsPublishedName) {
  // The pointer must be that of the function itself. A name that is not offered, such as the wide
  // variant below, and a null name both give null.
  EXPECT_EQ(MixerGetProcAddress("mixerOpen"), reinterpret_cast<FARPROC>(&mixerOpen));
  EXPECT_EQ(MixerGetProcAddress("mixerGetLineInfoA"), reinterpret_cast<FARPROC>(&mixerGetLineInfoA));
  EXPECT_EQ(MixerGetProcAddress("mixerSetControlDetails"), reinterpret_cast<FARPROC>(&mixerSetControlDetails));
  EXPECT_EQ(MixerGetProcAddress("mixerGetLineInfoW"), nullptr);
  EXPECT_EQ(MixerGetProcAddress(nullptr), nullptr);
}

}  // namespace
