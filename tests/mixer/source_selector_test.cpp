// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/RecordingSourceSelector.h"

#include "tests/mixer/SimMixerFixture.h"

#include <gtest/gtest.h>

namespace {

// Checks how SelectRecordingSource makes one source of a simulated device the recording one. Each
// test installs a list of source lines, calls the function and compares the selection flags, which
// follow the order of that list. A full run takes four mixer calls: find the line, find its
// selector, read the selector's item list, set the chosen item. A failure at one of these steps
// must return false and leave the first item selected, as it is after Install.
MixerSourceLineState Microphone() {
  return SimSourceLine(kMicrophoneLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 40000);
}

MixerSourceLineState StereoMix() {
  return SimSourceLine(kStereoMixLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 30000);
}

using SelectRecordingSourceTest = SimMixerTest;

TEST_F(SelectRecordingSourceTest, SetsOnlyTheChosenItemsBoolean) {
  Install({Microphone(), StereoMix()});
  EXPECT_TRUE(SelectRecordingSource(m_handle, kSourceStereoMix));
  EXPECT_EQ(Selected(), (std::vector<bool>{false, true}));
  // Going back to the first item shows that the flag set before is cleared, not just another one
  // added.
  EXPECT_TRUE(SelectRecordingSource(m_handle, kSourceMicrophone));
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false}));
}

TEST_F(SelectRecordingSourceTest, ReadsTheListAndSetsWithThePublishedFlagWords) {
  Install({Microphone(), StereoMix()});
  ASSERT_TRUE(SelectRecordingSource(m_handle, kSourceStereoMix));
  const std::vector<MixerCall> calls = m_backend->Calls();
  // Stops the test before the indexing below could run past the end. The count also relies on
  // Install leaving no recorded calls behind.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].flags, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE);
  EXPECT_EQ(calls[1].function, MixerFunction::GetLineControls);
  EXPECT_EQ(calls[1].flags, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
  EXPECT_EQ(calls[1].subject, 0xFFFF0000u);
  EXPECT_EQ(calls[2].function, MixerFunction::GetControlDetails);
  EXPECT_EQ(calls[2].flags, 0x80000001u);
  EXPECT_EQ(calls[3].function, MixerFunction::SetControlDetails);
  EXPECT_EQ(calls[3].flags, 0u);
}

TEST_F(SelectRecordingSourceTest, TakesTheFirstItemOfTheClass) {
  // The last item has no useful component type, so only its name could make it a microphone. The
  // real microphone comes before it and wins, and it is not at the front, so taking item 0 blindly
  // would fail.
  Install({StereoMix(), Microphone(), SimSourceLine(0x777, MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "麦克风")});
  EXPECT_TRUE(SelectRecordingSource(m_handle, kSourceMicrophone));
  EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false}));
}

TEST_F(SelectRecordingSourceTest, NoItemOfTheClassLeavesTheSelectorAsItWas) {
  Install({Microphone(), StereoMix()});
  for (int source : {kSourceCdPlayer, 20}) {
    m_backend->ClearCalls();
    EXPECT_FALSE(SelectRecordingSource(m_handle, source));
    // The list is read once before the function gives up, for a source without an item as well as
    // for the number 20.
    EXPECT_EQ(Calls(MixerFunction::GetControlDetails, MIXER_GETCONTROLDETAILSF_LISTTEXT), 1u);
    EXPECT_EQ(Calls(MixerFunction::SetControlDetails), 0u);
    EXPECT_EQ(Selected(), (std::vector<bool>{true, false}));
  }
}

TEST_F(SelectRecordingSourceTest, ASelectorOfSeveralSourcesIsNoMux) {
  Install({Microphone(), StereoMix()}, MixerSelectorType::Mixer);
  EXPECT_FALSE(SelectRecordingSource(m_handle, kSourceStereoMix));
  // The function stops at the selector's type and does not go on to read its items.
  EXPECT_EQ(Calls(MixerFunction::GetControlDetails), 0u);
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false}));
}

TEST_F(SelectRecordingSourceTest, ASelectorWithoutItemsSelectsNothing) {
  Install({});
  EXPECT_FALSE(SelectRecordingSource(m_handle, kSourceMicrophone));
  // With no items there is no list to ask for.
  EXPECT_EQ(Calls(MixerFunction::GetControlDetails), 0u);
}

TEST_F(SelectRecordingSourceTest, EachFailedStepFailsWithoutASet) {
  // One row for each step before the set, in the order the steps run.
  const MixerFailure failures[] = {
      {MixerFunction::GetLineInfo, MIXER_GETLINEINFOF_COMPONENTTYPE, std::nullopt, MIXERR_INVALLINE},
      {MixerFunction::GetLineControls, std::nullopt, std::nullopt, MIXERR_INVALCONTROL},
      {MixerFunction::GetControlDetails, MIXER_GETCONTROLDETAILSF_LISTTEXT, std::nullopt, MMSYSERR_ERROR},
  };
  Install({Microphone(), StereoMix()});
  for (const MixerFailure& failure : failures) {
    // Clears the previous row's failure; otherwise the earlier step would go on failing and the
    // later ones would not be reached.
    m_backend->ClearFailures();
    m_backend->ClearCalls();
    m_backend->Fail(failure);
    EXPECT_FALSE(SelectRecordingSource(m_handle, kSourceStereoMix));
    EXPECT_EQ(Calls(MixerFunction::SetControlDetails), 0u);
  }
  m_backend->ClearFailures();
  // Here the set itself is tried and refused, so the result must come from its return code, and
  // the selection stays as it was.
  m_backend->Fail({MixerFunction::SetControlDetails, std::nullopt, std::nullopt, MMSYSERR_ERROR});
  EXPECT_FALSE(SelectRecordingSource(m_handle, kSourceStereoMix));
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false}));
}

TEST_F(SelectRecordingSourceTest, NoMixerHandleSelectsNothing) {
  Install({Microphone(), StereoMix()});
  EXPECT_FALSE(SelectRecordingSource(nullptr, kSourceStereoMix));
  // A handle that is not null but was not given out by Install is turned away too, before any call
  // reaches the device.
  EXPECT_FALSE(SelectRecordingSource(reinterpret_cast<HMIXER>(std::uintptr_t{0x90000000}), kSourceStereoMix));
  EXPECT_TRUE(m_backend->Calls().empty());
}

}  // namespace
