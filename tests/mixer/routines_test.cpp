// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/MixerRoutines.h"

#include "recorder/mixer/MixerFunctions.h"
#include "tests/mixer/SimMixerFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Checks the recording-source routines against a simulated mixer, by their results and by the
// mixer calls they make. A volume routine finds the wave-in destination, walks its source lines by
// index until one has the wanted class, looks up that line's volume control and then reads or sets
// it. A failure at one step ends the routine with -1, false or nothing, and the later calls are
// not made. Install sets up the lines for a test, and the backend's call log and failure rules
// then show how far a routine got.
MixerSourceLineState Microphone(DWORD volume = 40000) {
  return SimSourceLine(kMicrophoneLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", volume);
}

// The default differs from the microphone's 40000, so a value read from the wrong line stands out.
MixerSourceLineState StereoMix(DWORD volume = 30000) {
  return SimSourceLine(kStereoMixLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", volume);
}

using MixerRoutinesTest = SimMixerTest;

TEST_F(MixerRoutinesTest, FindsEachClassAtItsOwnSourceAndNothingForAbsentOnes) {
  // The order of this list decides the source indices, here 0 for the microphone and 1 for the
  // stereo mix.
  Install({Microphone(), StereoMix()});

  const std::optional<MIXERLINEA> microphone = FindSourceLine(m_handle, kSourceMicrophone);
  ASSERT_TRUE(microphone);
  EXPECT_EQ(microphone->dwSource, 0u);
  EXPECT_EQ(microphone->dwLineID, kMicrophoneLine);

  const std::optional<MIXERLINEA> stereoMix = FindSourceLine(m_handle, kSourceStereoMix);
  ASSERT_TRUE(stereoMix);
  EXPECT_EQ(stereoMix->dwSource, 1u);
  EXPECT_EQ(stereoMix->dwLineID, kStereoMixLine);
  EXPECT_STREQ(stereoMix->szName, "Stereo Mix");

  EXPECT_FALSE(FindSourceLine(m_handle, kSourceMonoMix));
  EXPECT_FALSE(FindSourceLine(m_handle, kSourceCdPlayer));
}

TEST_F(MixerRoutinesTest, SearchesWithThePublishedFlagWords) {
  Install({Microphone(), StereoMix()});
  ASSERT_TRUE(FindSourceLine(m_handle, kSourceStereoMix));
  const std::vector<MixerCall> calls = m_backend->Calls();
  // One query for the destination, then one for each source up to the match at index 1.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, MixerFunction::GetLineInfo);
  EXPECT_EQ(calls[0].flags, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE);
  EXPECT_EQ(calls[0].subject, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  // This is MIXER_OBJECTF_HMIXER together with MIXER_GETLINEINFOF_SOURCE, written out so that the
  // exact bits are checked.
  EXPECT_EQ(calls[1].flags, 0x80000001u);
  EXPECT_EQ(calls[1].subject, 0u);
  EXPECT_EQ(calls[2].subject, 1u);

  // Without this the three calls of the search above would be counted again.
  m_backend->ClearCalls();
  ASSERT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), 40000);
  const std::vector<MixerCall> volumeCalls = m_backend->Calls();
  // The microphone is source 0, so the search stops after one source query. The line's controls
  // and the control's value follow.
  ASSERT_EQ(volumeCalls.size(), 4u);
  EXPECT_EQ(volumeCalls[2].function, MixerFunction::GetLineControls);
  EXPECT_EQ(volumeCalls[2].flags, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
  EXPECT_EQ(volumeCalls[2].subject, kMicrophoneLine);
  EXPECT_EQ(volumeCalls[3].function, MixerFunction::GetControlDetails);
  EXPECT_EQ(volumeCalls[3].flags, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
}

TEST_F(MixerRoutinesTest, OfTwoLinesOfOneClassUsesTheLowerSourceIndex) {
  // This line is a microphone by its name, the other by its type, so both have the same class. Its
  // different volume shows which one was used.
  MixerSourceLineState second = SimSourceLine(0x111, MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "麦克风", 1000);
  Install({StereoMix(), Microphone(20000), second});
  EXPECT_EQ(FindSourceLine(m_handle, kSourceMicrophone)->dwLineID, kMicrophoneLine);
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), 20000);
  EXPECT_TRUE(SetSourceVolume(m_handle, kSourceMicrophone, 500));
  EXPECT_EQ(Line(kMicrophoneLine).volume, (std::vector<DWORD>{500, 500}));
  EXPECT_EQ(Line(0x111).volume, (std::vector<DWORD>{1000, 1000}));
}

TEST_F(MixerRoutinesTest, AFailingSourceQueryEndsTheSearchEvenBeforeAMatch) {
  Install({Microphone(), StereoMix()});
  // Fails the query for source 0 alone. The stereo mix at index 1 would answer, but the search has
  // already given up.
  m_backend->Fail({MixerFunction::GetLineInfo, MIXER_GETLINEINFOF_SOURCE, 0u, MMSYSERR_ERROR});
  EXPECT_FALSE(FindSourceLine(m_handle, kSourceStereoMix));
  EXPECT_EQ(Calls(MixerFunction::GetLineInfo, MIXER_GETLINEINFOF_SOURCE), 1u);
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceStereoMix), -1);
}

TEST_F(MixerRoutinesTest, AFailedDestinationQueryFailsWithoutAnySourceQuery) {
  Install({Microphone(), StereoMix()});
  m_backend->Fail({MixerFunction::GetLineInfo, MIXER_GETLINEINFOF_COMPONENTTYPE, std::nullopt, MIXERR_INVALLINE});
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), -1);
  EXPECT_EQ(Calls(MixerFunction::GetLineInfo, MIXER_GETLINEINFOF_COMPONENTTYPE), 1u);
  // A destination is needed to know which sources to ask for, so nothing further is tried.
  EXPECT_EQ(Calls(MixerFunction::GetLineInfo, MIXER_GETLINEINFOF_SOURCE), 0u);
  EXPECT_EQ(Calls(MixerFunction::GetLineControls), 0u);
}

TEST_F(MixerRoutinesTest, AMixerWithoutWaveInDestinationHasNoLines) {
  Install({Microphone()});
  // Changes the destination's type in a copy and installs it again, with the handle still open.
  MixerTopology topology = m_backend->Topology();
  topology.destinations[0].componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  m_backend->SetTopology(topology);
  EXPECT_FALSE(FindSourceLine(m_handle, kSourceMicrophone));
  EXPECT_EQ(GetSourceVolumeMaximum(m_handle, kSourceMicrophone), -1);
}

TEST_F(MixerRoutinesTest, ReadsTheVolumeAndItsBounds) {
  MixerSourceLineState microphone = Microphone(40000);
  // Bounds other than 0 and 65535 show that they are read from the control and not assumed.
  microphone.volumeMinimum = 257;
  microphone.volumeMaximum = 60000;
  Install({microphone, StereoMix()});
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), 40000);
  EXPECT_EQ(GetSourceVolumeMaximum(m_handle, kSourceMicrophone), 60000);
  EXPECT_EQ(GetSourceVolumeMinimum(m_handle, kSourceMicrophone), 257);
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceStereoMix), 30000);
}

TEST_F(MixerRoutinesTest, AReadGivesTheFirstChannelsValue) {
  MixerSourceLineState microphone = Microphone();
  microphone.volume = {1234, 5678};
  Install({microphone});
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), 1234);
}

TEST_F(MixerRoutinesTest, ALineWithoutVolumeControlFailsEveryVolumeRoutine) {
  MixerSourceLineState microphone = Microphone();
  microphone.hasVolume = false;
  Install({microphone});
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), -1);
  EXPECT_EQ(GetSourceVolumeMaximum(m_handle, kSourceMicrophone), -1);
  EXPECT_EQ(GetSourceVolumeMinimum(m_handle, kSourceMicrophone), -1);
  EXPECT_FALSE(SetSourceVolume(m_handle, kSourceMicrophone, 100));
  // The routines give up when the control lookup fails, since without a control id there is
  // nothing to read or set.
  EXPECT_EQ(Calls(MixerFunction::GetControlDetails), 0u);
  EXPECT_EQ(Calls(MixerFunction::SetControlDetails), 0u);
}

TEST_F(MixerRoutinesTest, SetsEveryChannelAndReadsFirst) {
  Install({Microphone(), StereoMix()});
  EXPECT_TRUE(SetSourceVolume(m_handle, kSourceStereoMix, 25700));
  EXPECT_EQ(Line(kStereoMixLine).volume, (std::vector<DWORD>{25700, 25700}));
  // Setting starts with one read of the current value; the set call comes last.
  EXPECT_EQ(Calls(MixerFunction::GetControlDetails, MIXER_GETCONTROLDETAILSF_VALUE), 1u);
  const std::vector<MixerCall> calls = m_backend->Calls();
  EXPECT_EQ(calls.back().function, MixerFunction::SetControlDetails);
  EXPECT_EQ(calls.back().flags, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
  // The subject of this call is the control, and in the simulation a volume control has the id of
  // its line.
  EXPECT_EQ(calls.back().subject, kStereoMixLine);
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceStereoMix), 25700);
}

TEST_F(MixerRoutinesTest, AnUnreadableVolumeIsNotSet) {
  Install({Microphone()});
  m_backend->Fail({MixerFunction::GetControlDetails, std::nullopt, std::nullopt, MMSYSERR_ERROR});
  EXPECT_FALSE(SetSourceVolume(m_handle, kSourceMicrophone, 100));
  // A failed read stops the routine before the set, so the line keeps its old volume.
  EXPECT_EQ(Calls(MixerFunction::SetControlDetails), 0u);
  EXPECT_EQ(Line(kMicrophoneLine).volume, (std::vector<DWORD>{40000, 40000}));
}

TEST_F(MixerRoutinesTest, AFailedSetIsFalse) {
  Install({Microphone()});
  m_backend->Fail({MixerFunction::SetControlDetails, std::nullopt, std::nullopt, MMSYSERR_NOTSUPPORTED});
  EXPECT_FALSE(SetSourceVolume(m_handle, kSourceMicrophone, 100));
  // A value beyond the control's bounds is refused by the mixer, not cut.
  m_backend->ClearFailures();
  // The failure rule is gone by now, so this refusal comes from the value itself: 70000 lies above
  // 65535. The -5 below would be 4294967291 as a DWORD, which is out of range too.
  EXPECT_FALSE(SetSourceVolume(m_handle, kSourceMicrophone, 70000));
  EXPECT_FALSE(SetSourceVolume(m_handle, kSourceMicrophone, -5));
  EXPECT_EQ(Line(kMicrophoneLine).volume, (std::vector<DWORD>{40000, 40000}));
}

TEST_F(MixerRoutinesTest, NoMixerHandleFailsEveryRoutineWithoutAMixerCall) {
  Install({Microphone(), StereoMix()});
  // Besides null, two values with the top bit of 32 set count as no mixer. Going through uintptr_t
  // keeps them positive on a 64-bit system, without sign extension into the upper half.
  const HMIXER noMixers[] = {
      nullptr,
      reinterpret_cast<HMIXER>(std::uintptr_t{0x80000000}),
      reinterpret_cast<HMIXER>(std::uintptr_t{0xFFFFFFFF}),
  };
  for (HMIXER handle : noMixers) {
    EXPECT_TRUE(IsNoMixer(handle));
    EXPECT_FALSE(FindSourceLine(handle, kSourceMicrophone));
    EXPECT_EQ(GetSourceVolume(handle, kSourceMicrophone), -1);
    EXPECT_EQ(GetSourceVolumeMaximum(handle, kSourceMicrophone), -1);
    EXPECT_EQ(GetSourceVolumeMinimum(handle, kSourceMicrophone), -1);
    EXPECT_FALSE(SetSourceVolume(handle, kSourceMicrophone, 100));
  }
  // Not one of these calls reached the backend, so the handle is checked before anything else.
  EXPECT_TRUE(m_backend->Calls().empty());
  EXPECT_FALSE(IsNoMixer(m_handle));
}

TEST_F(MixerRoutinesTest, ClosesTheHandleOnceAndForgetsIt) {
  Install({Microphone()});
  // Keeps the old value, because CloseMixer sets the variable it is given to null.
  HMIXER handle = m_handle;
  CloseMixer(m_handle);
  EXPECT_EQ(m_handle, nullptr);
  CloseMixer(m_handle);
  EXPECT_EQ(Calls(MixerFunction::Close), 1u);
  // The copy still holds the closed handle. It is not one of the no-mixer values, but the mixer no
  // longer accepts it.
  EXPECT_EQ(GetSourceVolume(handle, kSourceMicrophone), -1);
}

TEST_F(MixerRoutinesTest, NoMixerDeviceGivesHandleZero) {
  m_backend->SetDeviceCount(0);
  EXPECT_EQ(OpenMixer(), nullptr);
  m_backend->SetDeviceCount(1);
  // A device is there again, so the null handle now comes from the failing open.
  m_backend->Fail({MixerFunction::Open, std::nullopt, std::nullopt, MMSYSERR_ALLOCATED});
  EXPECT_EQ(OpenMixer(), nullptr);
}

TEST_F(MixerRoutinesTest, OpensDeviceZeroWithoutNotifications) {
  Install({Microphone()});
  // Install has already opened a handle. It is closed and the log emptied, which leaves the open
  // below as the one recorded call.
  CloseMixer(m_handle);
  m_backend->ClearCalls();
  m_handle = OpenMixer();
  ASSERT_NE(m_handle, nullptr);
  const std::vector<MixerCall> calls = m_backend->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, MixerFunction::Open);
  EXPECT_EQ(calls[0].flags, 0u);
  EXPECT_EQ(calls[0].subject, 0u);
}

// The instance value carries the address of the test's counter, since a plain function pointer
// cannot capture it. The counter is atomic because notices are delivered on another thread.
void CountNotice(HMIXER, UINT, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  ++*reinterpret_cast<std::atomic<int>*>(instance);
}

TEST_F(MixerRoutinesTest, OpensWithNoticesToACallbackUntilClosed) {
  Install({Microphone()});
  CloseMixer(m_handle);
  m_backend->ClearCalls();
  // The callback writes to this local through its address, so the handle has to be closed before
  // the test returns.
  std::atomic<int> notices{0};
  m_handle = OpenMixer(&CountNotice, reinterpret_cast<DWORD_PTR>(&notices));
  ASSERT_NE(m_handle, nullptr);
  EXPECT_EQ(m_backend->Calls().at(0).flags, CALLBACK_FUNCTION);
  m_backend->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicrophoneLine);
  // Delivery does not happen inside ReportChange, so the count has to be waited for.
  ASSERT_TRUE(WaitUntil([&] { return notices.load() > 0; }));
  EXPECT_EQ(notices.load(), 1);
  CloseMixer(m_handle);
  m_backend->ReportChange(MM_MIXM_CONTROL_CHANGE, kMicrophoneLine);
  // No wait is needed here: once the close has returned, the callback is not called again.
  EXPECT_EQ(notices.load(), 1);
}

TEST_F(MixerRoutinesTest, FindsTheWaveInDestinationOrNothing) {
  Install({Microphone()});
  const std::optional<MIXERLINEA> destination = FindWaveInDestination(m_handle);
  ASSERT_TRUE(destination.has_value());
  EXPECT_EQ(destination->dwComponentType, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  // The number of connections is the number of source lines, one here.
  EXPECT_EQ(destination->cConnections, 1u);
  EXPECT_FALSE(FindWaveInDestination(nullptr).has_value());
  m_backend->Fail({MixerFunction::GetLineInfo, std::nullopt, std::nullopt, MMSYSERR_ERROR});
  EXPECT_FALSE(FindWaveInDestination(m_handle).has_value());
}

TEST_F(MixerRoutinesTest, AFunctionTheLayerDoesNotOfferFailsItsRoutines) {
  Install({Microphone()});
  // Looks functions up as usual but reports the set function as missing, as an incomplete mixer
  // layer would.
  const MixerFunctions withoutSet = BindMixerFunctions([](const char* name) -> FARPROC {
    return std::strcmp(name, "mixerSetControlDetails") == 0 ? nullptr : MixerGetProcAddress(name);
  });
  ASSERT_EQ(withoutSet.setControlDetails, nullptr);
  ScopedMixerFunctions scope(withoutSet);
  // Reading needs no set function and goes on working; one missing entry does not disable the
  // others.
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), 40000);
  EXPECT_FALSE(SetSourceVolume(m_handle, kSourceMicrophone, 100));
  EXPECT_EQ(Line(kMicrophoneLine).volume, (std::vector<DWORD>{40000, 40000}));

  const MixerFunctions none = BindMixerFunctions([](const char*) -> FARPROC { return nullptr; });
  // Takes the place of the table above until the test ends. Scopes nest, and the inner one is
  // undone first.
  ScopedMixerFunctions noneScope(none);
  EXPECT_EQ(OpenMixer(), nullptr);
  // The handle is still open, so this failure comes from the missing functions.
  EXPECT_EQ(GetSourceVolume(m_handle, kSourceMicrophone), -1);
}

TEST(MixerFunctions, BindsEveryFunctionOfTheLayerByName) {
  // No scope has replaced the table here, so it holds what was bound by name. Comparing addresses
  // catches a name tied to the wrong entry, even between functions with the same signature.
  const MixerFunctions& bound = ActiveMixerFunctions();
  EXPECT_EQ(bound.open, &mixerOpen);
  EXPECT_EQ(bound.close, &mixerClose);
  EXPECT_EQ(bound.getLineInfo, &mixerGetLineInfoA);
  EXPECT_EQ(bound.getLineControls, &mixerGetLineControlsA);
  EXPECT_EQ(bound.getControlDetails, &mixerGetControlDetailsA);
  EXPECT_EQ(bound.setControlDetails, &mixerSetControlDetails);
}

}  // namespace
