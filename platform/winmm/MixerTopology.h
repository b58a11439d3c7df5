// SPDX-License-Identifier: GPL-3.0-or-later
// What a mixer device holds at one moment: its destinations, their source
// lines, and the values of their controls. A backend reports it afresh for
// every mixer call; the layer answers the call from it.
//
// Control identifiers are the line identifiers: a source line's VOLUME
// control has the line's id, a destination's selector the destination's.
// Line ids must therefore be unique across the whole device.
#pragma once

#include "platform/win32/win32_types.h"

#include <string>
#include <vector>

struct MixerSourceLineState {
  DWORD lineId = 0;
  DWORD componentType = 0;
  std::string shortName;  // UTF-8, cut to fit the records
  std::string name;
  bool disconnected = false;  // a port with nothing plugged in
  bool hasVolume = true;
  DWORD volumeMinimum = 0;
  DWORD volumeMaximum = 65535;
  std::vector<DWORD> volume;  // one value per channel; its size is the line's channel count
};

enum class MixerSelectorType {
  None,
  Mux,    // MIXERCONTROL_CONTROLTYPE_MUX: exactly one source records
  Mixer,  // MIXERCONTROL_CONTROLTYPE_MIXER: any set of sources records
};

struct MixerDestinationState {
  DWORD lineId = 0;
  DWORD componentType = 0;
  std::string shortName;
  std::string name;
  DWORD channels = 2;
  std::vector<MixerSourceLineState> sources;
  MixerSelectorType selector = MixerSelectorType::None;
  std::vector<bool> selected;  // one per source: which ones record now
};

struct MixerTopology {
  std::string productName;  // Target.szPname of the lines
  std::vector<MixerDestinationState> destinations;
};
