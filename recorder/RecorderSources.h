// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window's recording source and its two volume sliders: the
// source box 设备_组合框, 标签5 and 滑块条1/滑块条2 of the form, run through
// the mixer logic (recorder/mixer/RecordingSourceHandlers.h) with the
// window's mixer handle, and the pick kept in the settings.
//
// Thread: the GUI thread. The form, the handle and the settings belong to
// the window and outlive this.
#pragma once

#include "platform/winmm/mixer.h"
#include "recorder/RecorderForm.h"
#include "recorder/RecorderSettings.h"
#include "recorder/mixer/RecordingSourceHandlers.h"

#include <string>

class RecorderSources {
 public:
  RecorderSources(RecorderForm& form, const HMIXER& mixer, RecorderSettings& settings)
      : m_form(form), m_mixer(mixer), m_settings(settings) {}

  // The source handler for the item the box shows (start-up, a pick, a
  // server found again), without its status; the item becomes the pick.
  RecordingSourceState ApplyPick();
  // The status a pick leaves: "所选录音源不可用" for a source that is not
  // there, which a pick of one that is clears.
  void ShowState(RecordingSourceState state);
  // Whether the source last picked is still there.
  bool IsPickedSourceMissing() const;
  // The mixer reported a change made elsewhere: both sliders follow.
  void FollowMixer();
  void OnMicrophoneSliderMoved();
  void OnSourceSliderMoved();

 private:
  // Shows what a source handler wrote, and keeps 标签5's caption.
  void Show(const RecordingSourceControls& controls);

  RecorderForm& m_form;
  const HMIXER& m_mixer;
  RecorderSettings& m_settings;
  // What 滑块条2 controls: 标签5's caption before translation.
  std::string m_volumeCaption = kMonoMixVolumeCaption;
  // The item of 设备_组合框 whose source the handler last made the recording
  // source (what the box shows can differ: the channel handler changes it).
  int m_pickedItem = -1;
};
