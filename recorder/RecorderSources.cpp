// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecorderSources.h"

#include "recorder/DisplayText.h"

#include <QComboBox>
#include <QLabel>

// Each mixer action works on a snapshot of the form's controls taken with the kept caption. A pick
// or an outside mixer change lets the mixer logic alter that snapshot, and Show then writes it
// back; slider moves only pass it on.
RecordingSourceState RecorderSources::ApplyPick() {
  RecordingSourceControls controls = m_form.SourceControls(m_volumeCaption);
  m_pickedItem = controls.selectedItem;
  // Without a selection the pick becomes -1, but the settings keep the last real item.
  if (m_pickedItem >= 0) m_settings.sourceItem = m_pickedItem;
  const RecordingSourceState state = OnRecordingSourcePicked(m_mixer, controls);
  Show(controls);
  return state;
}

void RecorderSources::ShowState(RecordingSourceState state) {
  const QString missing = DisplayText::StatusText(DisplayText::Status::SourceMissing);
  // Only the missing-source text is cleared, so another status, such as the paused one, survives a
  // good pick.
  if (state == RecordingSourceState::Missing)
    m_form.ShowStatus(missing);
  else if (m_form.提示标签->text() == missing)
    m_form.ShowStatus(QString());
}

bool RecorderSources::IsPickedSourceMissing() const {
  return CheckPickedSource(m_mixer, m_pickedItem) == RecordingSourceState::Missing;
}

void RecorderSources::FollowMixer() {
  RecordingSourceControls controls = m_form.SourceControls(m_volumeCaption);
  OnMixerChanged(m_mixer, controls);
  Show(controls);
}

void RecorderSources::OnMicrophoneSliderMoved() {
  ::OnMicrophoneSliderMoved(m_mixer, m_form.SourceControls(m_volumeCaption));
}

void RecorderSources::OnSourceSliderMoved() { ::OnSourceSliderMoved(m_mixer, m_form.SourceControls(m_volumeCaption)); }

void RecorderSources::Show(const RecordingSourceControls& controls) {
  m_volumeCaption = controls.volumeCaption;
  m_form.ShowSourceControls(controls);
}
