// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/RecordingSourceHandlers.h"

#include "tests/mixer/SimMixerFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One line of every class the handlers reach, each at its own volume, so a
// slider shows which line it was loaded from (volume / 257).
std::vector<MixerSourceLineState> EveryLine() {
  // The order matters: ResetLines marks the sixth line as recording by its position, and two tests
  // erase the third to take the CD line away. Two volumes are no multiple of 257, so they show
  // that the slider position is rounded down: 40000 / 257 gives 155 with 165 left over, and Line
  // In's 10536 gives 40 with 256 left over, where rounding to the nearest would give 41.
  return {
      SimSourceLine(kMicrophoneLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 40000),
      SimSourceLine(kMonoMixLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Mono Mix", 10 * 257),
      SimSourceLine(kCdLine, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", 20 * 257),
      SimSourceLine(kStereoMixLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 30 * 257),
      SimSourceLine(kLineInputLine, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", 40 * 257 + 256),
      SimSourceLine(kOtherAnalogLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Aux", 50 * 257),
  };
}

// Runs the handlers against a simulated recording device with six source lines. Tests change the
// device through m_backend, call a handler with m_handle and a plain RecordingSourceControls, then
// check the controls, the recorded calls and the line that now records.
class RecordingSourceHandlersTest : public SimMixerTest {
 protected:
  void SetUp() override {
    Install(EveryLine());
    // Drops the calls recorded so far as well, so a test that counts calls starts from none.
    ResetLines();
  }

  // Every line at its first volume, recording from the other analog line,
  // so each pick shows its change.
  void ResetLines() {
    // Built anew from EveryLine, so volumes and selections written by an earlier row of a table
    // are gone.
    MixerTopology topology = SimWaveInMixer(EveryLine());
    // The flags run parallel to the sources. None of the first five items picks the sixth line, so
    // a pick that fails to select cannot pass by luck.
    topology.destinations[0].selected = {false, false, false, false, false, true};
    m_backend->SetTopology(topology);
    m_backend->ClearCalls();
  }

  // Which line records now, or 0.
  DWORD SelectedLine() const {
    const MixerTopology topology = m_backend->Topology();
    const MixerDestinationState& destination = topology.destinations[0];
    // The first marked source wins, so a second one marked at the same time would go unnoticed
    // here.
    for (std::size_t k = 0; k < destination.sources.size(); ++k)
      if (destination.selected[k]) return destination.sources[k].lineId;
    return 0;
  }
};

// One row of the picker: the item's index and what the controls and the device must show after it
// is picked.
struct PickCase {
  int item;
  const char* caption;  // null: unchanged
  int sourcePosition;   // -1: 滑块条2 not loaded
  DWORD selectedLine;
};

TEST_F(RecordingSourceHandlersTest, EachItemSetsCaptionSlidersAndSourceByItsRow) {
  // The captions are spelled out here, while other tests use the caption constants, so a change to
  // the text itself fails in this table.
  const PickCase cases[] = {
      {0, nullptr, -1, kMicrophoneLine},
      {1, "MonoMix音量", 10, kMonoMixLine},
      {2, "CD唱机音量", 20, kCdLine},
      {3, "StereoMix音量", 30, kStereoMixLine},
      {4, "线路输入音量", 40, kLineInputLine},
      // "默认" shows the stereo mix and leaves the recording source to the
      // system (the scripted selection).
      {5, "StereoMix音量", 30, kOtherAnalogLine},
  };
  for (const PickCase& c : cases) {
    // Without this a row could pass on the selection left by the row before it.
    ResetLines();
    RecordingSourceControls controls;
    controls.selectedItem = c.item;
    controls.volumeCaption = "before";
    // The order is minimum, maximum, position. No loaded slider ends with these values, so finding
    // them again proves that the slider was left alone.
    controls.sourceSlider = {1, 2, 3};
    OnRecordingSourcePicked(m_handle, controls);

    EXPECT_EQ(controls.volumeCaption, c.caption ? c.caption : "before") << c.item;
    // The microphone slider is loaded on every pick, whichever source was picked.
    EXPECT_EQ(controls.microphoneSlider.position, 155) << c.item;  // 40000 / 257
    EXPECT_EQ(controls.microphoneSlider.minimum, 0) << c.item;
    EXPECT_EQ(controls.microphoneSlider.maximum, 255) << c.item;
    // Picking the microphone leaves the source slider and the caption as they were, since the
    // microphone has a slider of its own.
    if (c.sourcePosition < 0) {
      EXPECT_EQ(controls.sourceSlider.minimum, 1) << c.item;
      EXPECT_EQ(controls.sourceSlider.maximum, 2) << c.item;
      EXPECT_EQ(controls.sourceSlider.position, 3) << c.item;
    } else {
      EXPECT_EQ(controls.sourceSlider.position, c.sourcePosition) << c.item;
      EXPECT_EQ(controls.sourceSlider.minimum, 0) << c.item;
      EXPECT_EQ(controls.sourceSlider.maximum, 255) << c.item;
    }
    EXPECT_EQ(SelectedLine(), c.selectedLine) << c.item;
  }
}

// "默认" after a pick of the program's own: the selector is set with no item
// marked, and the system's choice records again.
TEST_F(RecordingSourceHandlersTest, DefaultGivesTheChoiceBackToTheSystem) {
  RecordingSourceControls controls;
  controls.selectedItem = static_cast<int>(RecordingSourceItem::StereoMix);
  OnRecordingSourcePicked(m_handle, controls);
  // The other analog line records at the start too, so without this step the last check would pass
  // even if neither pick did anything.
  ASSERT_EQ(SelectedLine(), kStereoMixLine);
  m_backend->ClearCalls();
  controls.selectedItem = static_cast<int>(RecordingSourceItem::Default);
  EXPECT_EQ(OnRecordingSourcePicked(m_handle, controls), RecordingSourceState::SystemChoice);
  // Giving the choice back needs no particular item, so the names in the list are not read.
  EXPECT_EQ(Calls(MixerFunction::GetControlDetails, MIXER_GETCONTROLDETAILSF_LISTTEXT), 0u);
  // One set with no item marked is enough; the simulated device then falls back to its scripted
  // selection.
  EXPECT_EQ(Calls(MixerFunction::SetControlDetails), 1u);
  EXPECT_EQ(SelectedLine(), kOtherAnalogLine);
}

TEST_F(RecordingSourceHandlersTest, NoItemSelectedDoesNothing) {
  // The values just outside the valid items 0 to 5.
  for (int item : {-1, 6}) {
    RecordingSourceControls controls;
    controls.selectedItem = item;
    controls.microphoneSlider = {1, 2, 3};
    OnRecordingSourcePicked(m_handle, controls);
    // The test sets no caption, so this is the one that new controls start with.
    EXPECT_EQ(controls.volumeCaption, kMonoMixVolumeCaption);
    EXPECT_EQ(controls.microphoneSlider.position, 3);
  }
  // Checked after both rows: an invalid item is turned away before the mixer is asked anything.
  EXPECT_TRUE(m_backend->Calls().empty());
}

TEST_F(RecordingSourceHandlersTest, ASourceWithoutLineGetsAnEmptyRange) {
  std::vector<MixerSourceLineState> lines = EveryLine();
  // The third entry of EveryLine.
  lines.erase(lines.begin() + 2);  // no CD line
  m_backend->SetTopology(SimWaveInMixer(lines));
  RecordingSourceControls controls;
  controls.selectedItem = static_cast<int>(RecordingSourceItem::CdPlayer);
  // Nonzero values, so the zeros expected below must have been written by the handler.
  controls.sourceSlider = {5, 200, 100};
  OnRecordingSourcePicked(m_handle, controls);
  // The caption changes even though the line is missing. It also decides which line the source
  // slider sets, so the move below looks for the CD line and finds none.
  EXPECT_EQ(controls.volumeCaption, kCdPlayerVolumeCaption);
  EXPECT_EQ(controls.sourceSlider.minimum, 0);
  EXPECT_EQ(controls.sourceSlider.maximum, 0);
  EXPECT_EQ(controls.sourceSlider.position, 0);

  // Its slider's writes then change nothing.
  m_backend->ClearCalls();
  controls.sourceSlider.position = 100;
  OnSourceSliderMoved(m_handle, controls);
  EXPECT_EQ(Calls(MixerFunction::SetControlDetails), 0u);
}

TEST_F(RecordingSourceHandlersTest, NoMixerLeavesSlidersAtZero) {
  RecordingSourceControls controls;
  controls.selectedItem = static_cast<int>(RecordingSourceItem::StereoMix);
  controls.microphoneSlider = {5, 200, 100};
  OnRecordingSourcePicked(nullptr, controls);
  // The caption follows the picked item and needs no mixer; only the slider ranges depend on one.
  EXPECT_EQ(controls.volumeCaption, kStereoMixVolumeCaption);
  EXPECT_EQ(controls.microphoneSlider.minimum, 0);
  EXPECT_EQ(controls.microphoneSlider.maximum, 0);
  EXPECT_EQ(controls.microphoneSlider.position, 0);
  EXPECT_TRUE(m_backend->Calls().empty());
}

TEST_F(RecordingSourceHandlersTest, APickSaysWhetherItsSourceRecordsIsTheSystemsOrIsNotThere) {
  std::vector<MixerSourceLineState> withoutCd = EveryLine();
  withoutCd.erase(withoutCd.begin() + 2);
  // The CD player appears both with and without its line, so the two rows differ in nothing but
  // the device.
  struct StateCase {
    RecordingSourceItem item;
    bool withCd;
    RecordingSourceState state;
  };
  const StateCase cases[] = {
      {RecordingSourceItem::Microphone, true, RecordingSourceState::Available},
      {RecordingSourceItem::CdPlayer, true, RecordingSourceState::Available},
      {RecordingSourceItem::CdPlayer, false, RecordingSourceState::Missing},
      {RecordingSourceItem::Default, true, RecordingSourceState::SystemChoice},
  };
  for (const StateCase& c : cases) {
    // Also undoes the selection made by the previous row.
    m_backend->SetTopology(SimWaveInMixer(c.withCd ? EveryLine() : withoutCd));
    RecordingSourceControls controls;
    controls.selectedItem = static_cast<int>(c.item);
    EXPECT_EQ(OnRecordingSourcePicked(m_handle, controls), c.state) << static_cast<int>(c.item) << " " << c.withCd;
    // The check gets only the item, not the controls, and must agree with what the pick has just
    // returned.
    EXPECT_EQ(CheckPickedSource(m_handle, static_cast<int>(c.item)), c.state)
        << static_cast<int>(c.item) << " " << c.withCd;
  }
}

TEST_F(RecordingSourceHandlersTest, AMixerThatDoesNotAnswerOrCannotSelectSaysNothingOfTheSource) {
  RecordingSourceControls controls;
  controls.selectedItem = static_cast<int>(RecordingSourceItem::Microphone);
  EXPECT_EQ(OnRecordingSourcePicked(nullptr, controls), RecordingSourceState::Unknown);
  EXPECT_EQ(CheckPickedSource(nullptr, controls.selectedItem), RecordingSourceState::Unknown);
  // A lookup that fails with a general error is not the same as a line that is absent: the answer
  // is Unknown, not Missing.
  m_backend->Fail({MixerFunction::GetLineInfo, MIXER_GETLINEINFOF_COMPONENTTYPE, std::nullopt, MMSYSERR_ERROR});
  EXPECT_EQ(OnRecordingSourcePicked(m_handle, controls), RecordingSourceState::Unknown);
  EXPECT_EQ(CheckPickedSource(m_handle, controls.selectedItem), RecordingSourceState::Unknown);
  // Otherwise the failed lookup would still decide the results below, not the type of the
  // selector.
  m_backend->ClearFailures();
  // A selector of several inputs at once selects no one source; the line is there.
  m_backend->SetTopology(SimWaveInMixer(EveryLine(), MixerSelectorType::Mixer));
  EXPECT_EQ(OnRecordingSourcePicked(m_handle, controls), RecordingSourceState::Unknown);
  // The check only looks for the line and finds it, while the pick above also had to select it and
  // could not. This is the one case here where the two differ.
  EXPECT_EQ(CheckPickedSource(m_handle, controls.selectedItem), RecordingSourceState::Available);
  EXPECT_EQ(CheckPickedSource(m_handle, -1), RecordingSourceState::Unknown);
}

TEST_F(RecordingSourceHandlersTest, TheCheckOfAPickChangesNothing) {
  // The result is ignored; only the effect on the device counts here.
  CheckPickedSource(m_handle, static_cast<int>(RecordingSourceItem::Microphone));
  EXPECT_EQ(Calls(MixerFunction::SetControlDetails), 0u);
  EXPECT_EQ(SelectedLine(), kOtherAnalogLine);
}

TEST_F(RecordingSourceHandlersTest, AChangeElsewhereReloadsBothSlidersAndWritesNothing) {
  struct ReloadCase {
    const char* caption;
    int sourcePosition;  // -1: left alone
  };
  // The caption alone tells which line the source slider shows. An unknown caption leaves that
  // slider alone, but the microphone slider is still reloaded.
  const ReloadCase cases[] = {
      {kStereoMixVolumeCaption, 30}, {kMonoMixVolumeCaption, 10}, {kCdPlayerVolumeCaption, 20},
      {kLineInputVolumeCaption, 40}, {"something else", -1},
  };
  for (const ReloadCase& c : cases) {
    RecordingSourceControls controls;
    controls.volumeCaption = c.caption;
    controls.microphoneSlider = {1, 2, 3};
    controls.sourceSlider = {1, 2, 3};
    OnMixerChanged(m_handle, controls);
    EXPECT_EQ(controls.volumeCaption, c.caption);
    EXPECT_EQ(controls.microphoneSlider.position, 155) << c.caption;
    EXPECT_EQ(controls.microphoneSlider.maximum, 255) << c.caption;
    EXPECT_EQ(controls.sourceSlider.position, c.sourcePosition < 0 ? 3 : c.sourcePosition) << c.caption;
  }
  // Nothing is reset between the rows, so this covers all the reloads together.
  EXPECT_EQ(Calls(MixerFunction::SetControlDetails), 0u);
  EXPECT_EQ(SelectedLine(), kOtherAnalogLine);
}

TEST_F(RecordingSourceHandlersTest, TheMicrophoneSliderSetsTheMicrophone) {
  RecordingSourceControls controls;
  controls.volumeCaption = kStereoMixVolumeCaption;
  controls.microphoneSlider.position = 255;
  OnMicrophoneSliderMoved(m_handle, controls);
  // 255 * 257 = 65535, so the top of the slider reaches the full volume, on both channels.
  EXPECT_EQ(Line(kMicrophoneLine).volume, (std::vector<DWORD>{65535, 65535}));
  // The caption names the stereo mix, but the microphone slider does not go by it.
  EXPECT_EQ(Line(kStereoMixLine).volume, (std::vector<DWORD>{30 * 257, 30 * 257}));
}

TEST_F(RecordingSourceHandlersTest, TheStereoMixSliderSetsTheOtherAnalogSourcesLower) {
  RecordingSourceControls controls;
  controls.volumeCaption = kStereoMixVolumeCaption;
  controls.sourceSlider.position = 100;
  OnSourceSliderMoved(m_handle, controls);
  // 100 * 257 = 25700 for the stereo mix itself, while the CD, line input and other analog lines
  // get 15000, which is 150 for each slider step. Lower means lower than the stereo mix, not than
  // before: the CD line rises from 5140.
  EXPECT_EQ(Line(kStereoMixLine).volume, (std::vector<DWORD>{25700, 25700}));
  EXPECT_EQ(Line(kCdLine).volume, (std::vector<DWORD>{15000, 15000}));
  EXPECT_EQ(Line(kLineInputLine).volume, (std::vector<DWORD>{15000, 15000}));
  EXPECT_EQ(Line(kOtherAnalogLine).volume, (std::vector<DWORD>{15000, 15000}));
  // The microphone and the mono mix are left out of the lowering.
  EXPECT_EQ(Line(kMicrophoneLine).volume, (std::vector<DWORD>{40000, 40000}));
  EXPECT_EQ(Line(kMonoMixLine).volume, (std::vector<DWORD>{10 * 257, 10 * 257}));

  std::vector<DWORD> order;
  for (const MixerCall& call : m_backend->Calls())
    if (call.function == MixerFunction::SetControlDetails) order.push_back(call.subject);
  // The stereo mix is set first, then the others in this fixed order.
  EXPECT_EQ(order, (std::vector<DWORD>{kStereoMixLine, kCdLine, kLineInputLine, kOtherAnalogLine}));
}

struct SliderCase {
  const char* caption;
  DWORD line;  // 0: no line is set
};

TEST_F(RecordingSourceHandlersTest, TheSourceSliderSetsTheSourceItsCaptionNames) {
  // The last two captions name no source this slider can set; the microphone is set only through
  // its own slider.
  const SliderCase cases[] = {
      {"线路输入音量", kLineInputLine},
      {"CD唱机音量", kCdLine},
      {"MonoMix音量", kMonoMixLine},
      {"麦克风音量", 0},
      {"", 0},
  };
  for (const SliderCase& c : cases) {
    ResetLines();
    RecordingSourceControls controls;
    controls.volumeCaption = c.caption;
    controls.sourceSlider.position = 200;
    OnSourceSliderMoved(m_handle, controls);
    // Exactly one set: unlike the stereo mix, these sources do not pull other lines along.
    EXPECT_EQ(Calls(MixerFunction::SetControlDetails), c.line ? 1u : 0u) << c.caption;
    if (c.line) {
      // 200 * 257 = 51400.
      EXPECT_EQ(Line(c.line).volume, (std::vector<DWORD>{51400, 51400})) << c.caption;
    }
  }
}

}  // namespace
