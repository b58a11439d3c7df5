// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/MixerRoutines.h"

#include "recorder/mixer/MixerFunctions.h"

#include <cstdint>

namespace {

// Opens and closes mixer device 0, and reads or sets the volume of one input line that is searched
// for anew on each request. A volume request narrows step by step: the wave-in destination, its
// first source line of the wanted class, that line's volume control, and then, for a read or a
// set, the control's value. A step that finds nothing or is refused ends the request. The calls go
// through the table that ActiveMixerFunctions returns, whose entries may be null.
HMIXEROBJ AsObject(HMIXER handle) { return reinterpret_cast<HMIXEROBJ>(handle); }

// The volume control of the first line of class `source`, or nothing.
std::optional<MIXERCONTROLA> FindVolumeControl(HMIXER handle, int source) {
  const std::optional<MIXERLINEA> line = FindSourceLine(handle, source);
  if (!line) return std::nullopt;
  const MixerFunctions& mixer = ActiveMixerFunctions();
  if (mixer.getLineControls == nullptr) return std::nullopt;

  MIXERCONTROLA control{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof(MIXERLINECONTROLSA);
  controls.dwLineID = line->dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(MIXERCONTROLA);
  // The mixer writes the control it finds through this pointer. The local is copied out only after
  // the call has succeeded, so a refused query gives nothing rather than an empty control.
  controls.pamxctrl = &control;
  if (mixer.getLineControls(AsObject(handle), &controls, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
      MMSYSERR_NOERROR)
    return std::nullopt;
  return control;
}

// Reads the control's value into `value` through `details`, which a set
// then reuses.
bool ReadVolume(HMIXER handle, const MIXERCONTROLA& control, MIXERCONTROLDETAILS& details,
                MIXERCONTROLDETAILS_UNSIGNED& value) {
  const MixerFunctions& mixer = ActiveMixerFunctions();
  if (mixer.getControlDetails == nullptr) return false;
  details = {};
  details.cbStruct = sizeof(MIXERCONTROLDETAILS);
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;  // the control is treated as uniform
  details.cMultipleItems = 0;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  // The mixer reads and writes through this pointer later too, so `value` must live as long as
  // `details` is in use. Both callers declare the two side by side.
  details.paDetails = &value;
  value.dwValue = 0;
  return mixer.getControlDetails(AsObject(handle), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
         MMSYSERR_NOERROR;
}

}  // namespace

bool IsNoMixer(HMIXER handle) {
  // Only the low 32 bits decide the sign: 0xFFFFFFFF there reads as -1 and means no mixer,
  // whatever the upper half of a 64-bit handle holds.
  const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
  return handle == nullptr || static_cast<std::int32_t>(bits) < 0;
}

HMIXER OpenMixer(MIXERCALLBACK callback, DWORD_PTR instance) {
  HMIXER handle = nullptr;
  const MixerFunctions& mixer = ActiveMixerFunctions();
  if (mixer.open == nullptr) return nullptr;
  // CALLBACK_FUNCTION tells the mixer that the third argument is a function address. Without a
  // callback the flags are 0 and `instance` is replaced by 0 as well.
  const DWORD flags = callback != nullptr ? CALLBACK_FUNCTION : 0;
  if (mixer.open(&handle, 0, reinterpret_cast<DWORD_PTR>(callback), callback != nullptr ? instance : 0, flags) !=
      MMSYSERR_NOERROR)
    return nullptr;
  return handle;
}

void CloseMixer(HMIXER& handle) {
  if (handle == nullptr) return;
  const MixerFunctions& mixer = ActiveMixerFunctions();
  if (mixer.close != nullptr) mixer.close(handle);
  handle = nullptr;
}

std::optional<MIXERLINEA> FindWaveInDestination(HMIXER handle) {
  // The volume routines do not test the handle themselves: their search comes through
  // FindSourceLine to this check first.
  if (IsNoMixer(handle)) return std::nullopt;
  const MixerFunctions& mixer = ActiveMixerFunctions();
  if (mixer.getLineInfo == nullptr) return std::nullopt;
  MIXERLINEA destination{};
  destination.cbStruct = sizeof(MIXERLINEA);
  destination.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  if (mixer.getLineInfo(AsObject(handle), &destination, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) !=
      MMSYSERR_NOERROR)
    return std::nullopt;
  return destination;
}

std::optional<MIXERLINEA> FindSourceLine(HMIXER handle, int source) {
  const std::optional<MIXERLINEA> destination = FindWaveInDestination(handle);
  if (!destination) return std::nullopt;
  // getLineInfo needs no null test here, because a destination is found only after a successful
  // call through it.
  const MixerFunctions& mixer = ActiveMixerFunctions();

  for (DWORD s = 0; s < destination->cConnections; ++s) {
    MIXERLINEA line{};
    line.cbStruct = sizeof(MIXERLINEA);
    // A source line is addressed by its destination's index together with its own, which runs from
    // 0 to cConnections - 1.
    line.dwDestination = destination->dwDestination;
    line.dwSource = s;
    // A failing source query ends the search, even if a later line matched.
    if (mixer.getLineInfo(AsObject(handle), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) !=
        MMSYSERR_NOERROR)
      return std::nullopt;
    // The classifier compares names in upper case: an analog line called "Stereo Mix" becomes
    // "STEREO MIX" and gets source number 2.
    const SourceLineRecord record{line.dwLineID, line.dwComponentType,
                                  UpperCaseLineName(line.szName, sizeof line.szName)};
    if (ClassifySourceLine(record) == source) return line;
  }
  return std::nullopt;
}

std::int32_t GetSourceVolume(HMIXER handle, int source) {
  const std::optional<MIXERCONTROLA> control = FindVolumeControl(handle, source);
  if (!control) return -1;
  MIXERCONTROLDETAILS details;
  MIXERCONTROLDETAILS_UNSIGNED value;
  if (!ReadVolume(handle, *control, details, value)) return -1;
  return static_cast<std::int32_t>(value.dwValue);
}

std::int32_t GetSourceVolumeMaximum(HMIXER handle, int source) {
  const std::optional<MIXERCONTROLA> control = FindVolumeControl(handle, source);
  // The bounds come with the control's description, so they are available even when its current
  // value cannot be read.
  return control ? control->Bounds.lMaximum : -1;
}

std::int32_t GetSourceVolumeMinimum(HMIXER handle, int source) {
  const std::optional<MIXERCONTROLA> control = FindVolumeControl(handle, source);
  return control ? control->Bounds.lMinimum : -1;
}

bool SetSourceVolume(HMIXER handle, int source, std::int32_t value) {
  const std::optional<MIXERCONTROLA> control = FindVolumeControl(handle, source);
  if (!control) return false;
  MIXERCONTROLDETAILS details;
  MIXERCONTROLDETAILS_UNSIGNED volume;
  // A line whose volume cannot be read is not written either.
  if (!ReadVolume(handle, *control, details, volume)) return false;
  const MixerFunctions& mixer = ActiveMixerFunctions();
  if (mixer.setControlDetails == nullptr) return false;
  // `details` still points at `volume` and keeps the control ID and sizes that ReadVolume filled
  // in, so replacing the number is enough. Slider position 100, for example, arrives here as 100 x
  // 257 = 25700.
  volume.dwValue = static_cast<DWORD>(value);
  return mixer.setControlDetails(AsObject(handle), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
         MMSYSERR_NOERROR;
}
