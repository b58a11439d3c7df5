// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/RecordingSourceHandlers.h"

#include "recorder/mixer/MixerRoutines.h"
#include "recorder/mixer/RecordingSourceSelector.h"
#include "recorder/mixer/SourceLineClassifier.h"
#include "recorder/mixer/VolumeSliderScale.h"

namespace {

// Each step reads the mixer again, in the order value, maximum, minimum.
void LoadSlider(HMIXER mixer, VolumeSlider& slider, int source) {
  // A failed read is not handled here: its -1 goes through the scale like any volume, and the
  // remaining reads still take place.
  const int position = SliderPositionOfVolume(GetSourceVolume(mixer, source));
  slider.maximum = SliderPositionOfVolume(GetSourceVolumeMaximum(mixer, source));
  slider.minimum = SliderPositionOfVolume(GetSourceVolumeMinimum(mixer, source));
  slider.position = position;
}

struct ItemAction {
  const char* caption;  // null: 标签5 and 滑块条2 stay as they are
  int sliderSource;
  int selectedSource;  // 0 for "默认", which selects none
};

ItemAction ActionOf(RecordingSourceItem item) {
  switch (item) {
    case RecordingSourceItem::Microphone:
      return {nullptr, 0, kSourceMicrophone};
    case RecordingSourceItem::MonoMix:
      return {kMonoMixVolumeCaption, kSourceMonoMix, kSourceMonoMix};
    case RecordingSourceItem::CdPlayer:
      return {kCdPlayerVolumeCaption, kSourceCdPlayer, kSourceCdPlayer};
    case RecordingSourceItem::StereoMix:
      return {kStereoMixVolumeCaption, kSourceStereoMix, kSourceStereoMix};
    case RecordingSourceItem::LineInput:
      return {kLineInputVolumeCaption, kSourceLineInput, kSourceLineInput};
    case RecordingSourceItem::Default:
      return {kStereoMixVolumeCaption, kSourceStereoMix, 0};
  }
  return {nullptr, 0, 0};
}

// Relies on Microphone being the lowest enumerator and Default the highest, with no gaps between;
// an item added outside that range would be ignored.
bool IsItem(int selectedItem) {
  return selectedItem >= static_cast<int>(RecordingSourceItem::Microphone) &&
         selectedItem <= static_cast<int>(RecordingSourceItem::Default);
}

// A mixer that answers without a line of the class says the source is not
// there; a mixer that does not answer says nothing.
RecordingSourceState StateOfMissingSelection(HMIXER mixer, int source) {
  // The first search tells whether the mixer answers at all, the second whether it has the line.
  // Without the first, a closed mixer would be reported as a missing source.
  if (FindWaveInDestination(mixer) && !FindSourceLine(mixer, source)) return RecordingSourceState::Missing;
  return RecordingSourceState::Unknown;
}

RecordingSourceState Select(HMIXER mixer, RecordingSourceItem item) {
  // "默认" makes no choice of the program's own: the desktop's choice
  // records, whatever it is and becomes.
  if (item == RecordingSourceItem::Default) {
    // Without a server there is no choice of the program's own to give
    // back, and one found again is given the pick anew.
    static_cast<void>(FollowSystemRecordingSource(mixer));
    return RecordingSourceState::SystemChoice;
  }
  const int source = ActionOf(item).selectedSource;
  const bool selected = SelectRecordingSource(mixer, source);
  if (selected) return RecordingSourceState::Available;
  // The selector can refuse for other reasons (no MUX).
  return StateOfMissingSelection(mixer, source);
}

// The source 滑块条2 controls by the caption of 标签5; 0 for none.
int SliderSourceOfCaption(const std::string& caption) {
  // The inverse of the captions in ActionOf(). An item with a new caption needs an entry here and
  // a branch in OnSourceSliderMoved(), or its slider would neither follow the mixer nor change it.
  if (caption == kStereoMixVolumeCaption) return kSourceStereoMix;
  if (caption == kLineInputVolumeCaption) return kSourceLineInput;
  if (caption == kCdPlayerVolumeCaption) return kSourceCdPlayer;
  if (caption == kMonoMixVolumeCaption) return kSourceMonoMix;
  return 0;
}

// Sets `source`'s volume where the mixer has it. The side sources that the
// Stereo Mix slider moves along are often not there, and one that goes away
// comes with a change of the mixer that loads the sliders again: a refusal
// has nothing to add.
void SetVolumeWhereThere(HMIXER mixer, int source, std::int32_t value) {
  static_cast<void>(SetSourceVolume(mixer, source, value));
}

}  // namespace

// An item number out of range leaves the controls and the mixer untouched. Otherwise the controls
// are brought up to date first, whether or not the selection then succeeds.
RecordingSourceState OnRecordingSourcePicked(HMIXER mixer, RecordingSourceControls& controls) {
  if (!IsItem(controls.selectedItem)) return RecordingSourceState::Unknown;
  const auto item = static_cast<RecordingSourceItem>(controls.selectedItem);
  const ItemAction action = ActionOf(item);
  if (action.caption != nullptr) controls.volumeCaption = action.caption;
  LoadSlider(mixer, controls.microphoneSlider, kSourceMicrophone);
  if (action.caption != nullptr) LoadSlider(mixer, controls.sourceSlider, action.sliderSource);
  return Select(mixer, item);
}

// Only looks: unlike OnRecordingSourcePicked it neither selects a source nor changes a control, so
// it can be repeated without side effects on the user's settings.
RecordingSourceState CheckPickedSource(HMIXER mixer, int pickedItem) {
  if (!IsItem(pickedItem)) return RecordingSourceState::Unknown;
  const auto item = static_cast<RecordingSourceItem>(pickedItem);
  // Answered before the search, which would find no line of class kNoSource and report the source
  // as missing.
  if (item == RecordingSourceItem::Default) return RecordingSourceState::SystemChoice;
  const int source = ActionOf(item).selectedSource;
  if (FindSourceLine(mixer, source)) return RecordingSourceState::Available;
  return StateOfMissingSelection(mixer, source);
}

void OnMixerChanged(HMIXER mixer, RecordingSourceControls& controls) {
  LoadSlider(mixer, controls.microphoneSlider, kSourceMicrophone);
  // An unknown or empty caption gives 0, and the second slider then stays as it is.
  if (const int source = SliderSourceOfCaption(controls.volumeCaption); source != 0)
    LoadSlider(mixer, controls.sourceSlider, source);
}

void OnMicrophoneSliderMoved(HMIXER mixer, const RecordingSourceControls& controls) {
  SetVolumeWhereThere(mixer, kSourceMicrophone, VolumeOfSliderPosition(controls.microphoneSlider.position));
}

void OnSourceSliderMoved(HMIXER mixer, const RecordingSourceControls& controls) {
  const int position = controls.sourceSlider.position;
  const std::string& caption = controls.volumeCaption;
  if (caption == kStereoMixVolumeCaption) {
    SetVolumeWhereThere(mixer, kSourceStereoMix, VolumeOfSliderPosition(position));
    SetVolumeWhereThere(mixer, kSourceCdPlayer, position * kVolumePerSliderStepOfSideSources);
    SetVolumeWhereThere(mixer, kSourceLineInput, position * kVolumePerSliderStepOfSideSources);
    SetVolumeWhereThere(mixer, kSourceOtherAnalog, position * kVolumePerSliderStepOfSideSources);
  } else if (caption == kLineInputVolumeCaption) {
    SetVolumeWhereThere(mixer, kSourceLineInput, VolumeOfSliderPosition(position));
  } else if (caption == kCdPlayerVolumeCaption) {
    SetVolumeWhereThere(mixer, kSourceCdPlayer, VolumeOfSliderPosition(position));
  } else if (caption == kMonoMixVolumeCaption) {
    SetVolumeWhereThere(mixer, kSourceMonoMix, VolumeOfSliderPosition(position));
  }
}
