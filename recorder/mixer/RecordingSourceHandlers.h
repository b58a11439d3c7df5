// SPDX-License-Identifier: GPL-3.0-or-later
// The recording-source and volume logic of the recorder window, over the
// values of its controls, so that it runs without a window:
// - the source handler, when an item of 设备_组合框 is picked (and once at
//   start-up): sets the caption of 标签5, loads both sliders from the
//   mixer and selects the recording source ("默认" leaves it to the
//   system);
// - the handlers of 滑块条1 (always the microphone) and 滑块条2 (the source
//   that the caption of 标签5 names), which write the slider's position to
//   the mixer as a volume;
// - the reload of both sliders when the mixer reports a change made
//   elsewhere, and the check before a recording that the picked source is
//   still there.
//
// Contract: the window's thread, one handler at a time. The window copies
// its controls' values in, runs a handler and shows what the handler wrote;
// showing a value written here must not run a slider handler again.
// Failures are silent, except a picked source that the mixer does not have:
// a source whose volume cannot be read gets a slider range of 0 to 0 at
// position 0.
#pragma once

#include "platform/winmm/mixer.h"

#include <QtGlobal>

#include <string>

// Items of 设备_组合框, by position.
enum class RecordingSourceItem : int {
  Microphone = 0,  // "麦克风"
  MonoMix = 1,     // "MonoMix"
  CdPlayer = 2,    // "CD唱机"
  StereoMix = 3,   // "StereoMix"
  LineInput = 4,   // "线路输入"
  Default = 5,     // "默认"
};

// Captions of 标签5; the caption is the only record of what 滑块条2 controls.
// The window shows them translated (context "RecordingSourceHandlers") and
// keeps them as they are here.
inline constexpr const char* kMonoMixVolumeCaption = QT_TRANSLATE_NOOP("RecordingSourceHandlers", "MonoMix音量");
inline constexpr const char* kCdPlayerVolumeCaption = QT_TRANSLATE_NOOP("RecordingSourceHandlers", "CD唱机音量");
inline constexpr const char* kStereoMixVolumeCaption = QT_TRANSLATE_NOOP("RecordingSourceHandlers", "StereoMix音量");
inline constexpr const char* kLineInputVolumeCaption = QT_TRANSLATE_NOOP("RecordingSourceHandlers", "线路输入音量");

struct VolumeSlider {
  int minimum = 0;
  int maximum = 0;
  int position = 0;
};

// The window's values that the handlers read and write.
struct RecordingSourceControls {
  int selectedItem = -1;                              // 设备_组合框; -1: none
  std::string volumeCaption = kMonoMixVolumeCaption;  // 标签5
  VolumeSlider microphoneSlider;                      // 滑块条1
  VolumeSlider sourceSlider;                          // 滑块条2
};

// What became of the recording source an item names.
enum class RecordingSourceState {
  Available,     // there (and, after a pick, the one that records)
  SystemChoice,  // "默认": the system's choice records (on PulseAudio the desktop's default input)
  Missing,       // the mixer answers, but has no line of its class
  Unknown,       // no item, no mixer, or one that could not select it
};

// The source handler. Reads selectedItem; writes volumeCaption and the
// sliders' ranges and positions (each value read from the mixer afresh).
RecordingSourceState OnRecordingSourcePicked(HMIXER mixer, RecordingSourceControls& controls);
// Whether the source that item `pickedItem` names is still there; nothing
// changes.
RecordingSourceState CheckPickedSource(HMIXER mixer, int pickedItem);
// The mixer changed: both sliders are loaded again, 滑块条1 with the
// microphone, 滑块条2 with the source volumeCaption names.
void OnMixerChanged(HMIXER mixer, RecordingSourceControls& controls);
// 滑块条1 moved: the microphone's volume from microphoneSlider.position.
void OnMicrophoneSliderMoved(HMIXER mixer, const RecordingSourceControls& controls);
// 滑块条2 moved: the volume of the source named by volumeCaption from
// sourceSlider.position.
void OnSourceSliderMoved(HMIXER mixer, const RecordingSourceControls& controls);
