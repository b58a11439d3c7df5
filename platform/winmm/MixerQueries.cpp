// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/MixerQueries.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Answers the mixer's line, control and details queries from a topology that was read beforehand,
// and turns a details record into a change on the device. Each entry function resolves the request
// to a LineRef, by index, id or component type, and then fills the caller's record or checks its
// layout. A LineRef points into the topology, which must stay alive and unchanged while it is
// used. A line has at most one control, so the line's id serves as the control's id too.
struct LineRef {
  // Set for source lines as well, as the destination they feed; null means that no line was found.
  const MixerDestinationState* destination = nullptr;
  DWORD destinationIndex = 0;
  const MixerSourceLineState* source = nullptr;  // null: the destination itself
  DWORD sourceIndex = 0;
};

// Destinations and sources share one id space: each destination is compared before its own
// sources, and the first match wins, so ids must be unique across both. An unknown id gives an
// empty LineRef.
LineRef FindLine(const MixerTopology& topology, DWORD lineId) {
  for (DWORD d = 0; d < topology.destinations.size(); ++d) {
    const MixerDestinationState& destination = topology.destinations[d];
    if (destination.lineId == lineId) return {&destination, d, nullptr, 0};
    for (DWORD s = 0; s < destination.sources.size(); ++s)
      if (destination.sources[s].lineId == lineId) return {&destination, d, &destination.sources[s], s};
  }
  return {};
}

// Needs a line that was found, since the destination is read without a check. A source has its
// volume fader or nothing, a destination its selector or nothing.
DWORD ControlCount(const LineRef& line) {
  if (line.source != nullptr) return line.source->hasVolume ? 1 : 0;
  return line.destination->selector == MixerSelectorType::None ? 0 : 1;
}

// Means something only when ControlCount gives 1: a destination without a selector would be
// reported as MIXER here.
DWORD ControlType(const LineRef& line) {
  if (line.source != nullptr) return MIXERCONTROL_CONTROLTYPE_VOLUME;
  return line.destination->selector == MixerSelectorType::Mux ? MIXERCONTROL_CONTROLTYPE_MUX
                                                              : MIXERCONTROL_CONTROLTYPE_MIXER;
}

// Copies UTF-8 text into a zero-terminated field, cut at a character
// boundary so that a name never ends in half a character.
template <std::size_t N>
void CopyName(CHAR (&field)[N], std::string_view text) {
  // Leaves room for the terminating null.
  std::size_t length = std::min(text.size(), N - 1);
  // text[length] is the first byte left out; if it is a continuation byte, the cut falls inside a
  // character and moves back to its lead byte. With N = 4, the bytes 61 62 C3 A9 start at length
  // 3, see A9 and end at 2, which keeps "ab".
  if (length < text.size())
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  // Clears the whole field, which supplies the terminator and leaves nothing of an earlier, longer
  // name.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), length);
}

void FillLine(const MixerTopology& topology, const LineRef& ref, MIXERLINEA& line) {
  // The record is both question and answer: all but the caller's size is cleared, so no query
  // field is left over in the reply.
  const DWORD cbStruct = line.cbStruct;
  line = MIXERLINEA{};
  line.cbStruct = cbStruct;
  line.dwDestination = ref.destinationIndex;
  if (ref.source != nullptr) {
    const MixerSourceLineState& source = *ref.source;
    line.dwSource = ref.sourceIndex;
    line.dwLineID = source.lineId;
    line.fdwLine =
        MIXERLINE_LINEF_SOURCE | MIXERLINE_LINEF_ACTIVE | (source.disconnected ? MIXERLINE_LINEF_DISCONNECTED : 0);
    line.dwComponentType = source.componentType;
    line.cChannels = static_cast<DWORD>(source.volume.size());
    CopyName(line.szShortName, source.shortName);
    CopyName(line.szName, source.name);
    line.Target.dwType = MIXERLINE_TARGETTYPE_UNDEFINED;
  } else {
    const MixerDestinationState& destination = *ref.destination;
    line.dwLineID = destination.lineId;
    line.fdwLine = MIXERLINE_LINEF_ACTIVE;
    line.dwComponentType = destination.componentType;
    line.cChannels = destination.channels;
    line.cConnections = static_cast<DWORD>(destination.sources.size());
    CopyName(line.szShortName, destination.shortName);
    CopyName(line.szName, destination.name);
    line.Target.dwType = destination.componentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN
                             ? MIXERLINE_TARGETTYPE_WAVEIN
                             : MIXERLINE_TARGETTYPE_UNDEFINED;
  }
  // The same count that AnswerLineControls demands for an ALL query, so a caller can pass it
  // straight on.
  line.cControls = ControlCount(ref);
  CopyName(line.Target.szPname, topology.productName);
}

void FillControl(const LineRef& ref, MIXERCONTROLA& control) {
  control = MIXERCONTROLA{};
  control.cbStruct = sizeof(MIXERCONTROLA);
  control.dwControlType = ControlType(ref);
  if (ref.source != nullptr) {
    control.dwControlID = ref.source->lineId;
    CopyName(control.szShortName, "Volume");
    CopyName(control.szName, "Volume");
    control.Bounds.dwMinimum = ref.source->volumeMinimum;
    control.Bounds.dwMaximum = ref.source->volumeMaximum;
    // Bounds of 0 to 65535 give 65535 steps. The subtraction is unsigned, so the minimum must not
    // exceed the maximum.
    control.Metrics.cSteps = ref.source->volumeMaximum - ref.source->volumeMinimum;
  } else {
    control.dwControlID = ref.destination->lineId;
    // UNIFORM means one value for all channels, MULTIPLE a list of items; CheckDetails holds
    // callers to both, with one channel and cMultipleItems equal to the number of sources.
    control.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
    control.cMultipleItems = static_cast<DWORD>(ref.destination->sources.size());
    CopyName(control.szShortName, "Source");
    CopyName(control.szName, "Recording Source");
    control.Bounds.dwMinimum = 0;
    control.Bounds.dwMaximum = 1;
  }
}

// The control a details record names, with its checked layout: how many
// entries paDetails holds and how far apart they are.
struct DetailsTarget {
  LineRef line;
  // Channels given for a fader, items for a selector. The distance between entries stays in the
  // record's cbDetails.
  DWORD entries = 0;
};

// Settles everything that EntryAt relies on, so it must succeed before an entry is touched. The
// buffer's real length cannot be checked; the caller vouches for entries * cbDetails bytes.
MMRESULT CheckDetails(const MixerTopology& topology, const MIXERCONTROLDETAILS& details, DWORD entrySize,
                      DetailsTarget& target) {
  target.line = FindLine(topology, details.dwControlID);
  if (target.line.destination == nullptr || ControlCount(target.line) == 0) return MIXERR_INVALCONTROL;
  // An entry larger than needed is accepted, because cbDetails is also used as the step between
  // entries.
  if (details.paDetails == nullptr || details.cbDetails < entrySize) return MMSYSERR_INVALPARAM;
  if (target.line.source != nullptr) {
    const DWORD channels = static_cast<DWORD>(target.line.source->volume.size());
    if (details.cMultipleItems != 0) return MMSYSERR_INVALPARAM;
    // One value or one per channel: a fader with four channels takes 1 or 4 and refuses 2.
    if (details.cChannels != 1 && details.cChannels != channels) return MMSYSERR_INVALPARAM;
    target.entries = details.cChannels;
  } else {
    // The selector is uniform: one value per item, whatever the channels.
    if (details.cChannels != 1) return MMSYSERR_INVALPARAM;
    // The exact match keeps each entry index valid for the list of sources.
    if (details.cMultipleItems != target.line.destination->sources.size()) return MMSYSERR_INVALPARAM;
    target.entries = details.cMultipleItems;
  }
  return MMSYSERR_NOERROR;
}

// The step comes from cbDetails, not from the size of Entry: with cbDetails = 8, entry 2 starts at
// byte 16 even if Entry has 4 bytes. The index is widened before the multiplication so that the
// product does not wrap at 32 bits where size_t is larger.
template <typename Entry>
Entry* EntryAt(const MIXERCONTROLDETAILS& details, DWORD index) {
  return reinterpret_cast<Entry*>(static_cast<BYTE*>(details.paDetails) +
                                  static_cast<std::size_t>(index) * details.cbDetails);
}

}  // namespace

// Which fields of the record are read depends on the query. On failure the record is left as it
// came, since FillLine runs only once a line is found.
MMRESULT AnswerLineInfo(const MixerTopology& topology, MIXERLINEA& line, DWORD query) {
  LineRef ref;
  switch (query) {
    case MIXER_GETLINEINFOF_DESTINATION:
      if (line.dwDestination >= topology.destinations.size()) return MIXERR_INVALLINE;
      ref = {&topology.destinations[line.dwDestination], line.dwDestination, nullptr, 0};
      break;
    case MIXER_GETLINEINFOF_SOURCE: {
      if (line.dwDestination >= topology.destinations.size()) return MIXERR_INVALLINE;
      const MixerDestinationState& destination = topology.destinations[line.dwDestination];
      // Source indexes count within their destination, so the destination must be checked first.
      if (line.dwSource >= destination.sources.size()) return MIXERR_INVALLINE;
      ref = {&destination, line.dwDestination, &destination.sources[line.dwSource], line.dwSource};
      break;
    }
    case MIXER_GETLINEINFOF_LINEID:
      ref = FindLine(topology, line.dwLineID);
      if (ref.destination == nullptr) return MIXERR_INVALLINE;
      break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      // The break in the source loop leaves only that loop; the test of ref.destination then stops
      // the outer one, so the first match is kept.
      for (DWORD d = 0; d < topology.destinations.size() && ref.destination == nullptr; ++d) {
        const MixerDestinationState& destination = topology.destinations[d];
        // A destination is matched ahead of its own sources, but a source of an earlier
        // destination comes before a later destination.
        if (destination.componentType == line.dwComponentType) {
          ref = {&destination, d, nullptr, 0};
          break;
        }
        for (DWORD s = 0; s < destination.sources.size(); ++s)
          if (destination.sources[s].componentType == line.dwComponentType) {
            ref = {&destination, d, &destination.sources[s], s};
            break;
          }
      }
      if (ref.destination == nullptr) return MIXERR_INVALLINE;
      break;
    default:
      return MMSYSERR_INVALFLAG;
  }
  FillLine(topology, ref, line);
  return MMSYSERR_NOERROR;
}

MMRESULT AnswerLineControls(const MixerTopology& topology, MIXERLINECONTROLSA& controls, DWORD query) {
  // Tested before the query is looked at, so a null or undersized record gives INVALPARAM even
  // with an unknown query.
  if (controls.pamxctrl == nullptr || controls.cbmxctrl < sizeof(MIXERCONTROLA)) return MMSYSERR_INVALPARAM;
  LineRef ref;
  switch (query) {
    case MIXER_GETLINECONTROLSF_ALL:
      ref = FindLine(topology, controls.dwLineID);
      if (ref.destination == nullptr) return MIXERR_INVALLINE;
      // The caller must state the exact number of controls. A line without controls fails too,
      // since a count of 0 is refused.
      if (controls.cControls == 0 || controls.cControls != ControlCount(ref)) return MMSYSERR_INVALPARAM;
      break;
    case MIXER_GETLINECONTROLSF_ONEBYID:
      ref = FindLine(topology, controls.dwControlID);
      // An id may belong to a line that has no control; it is then refused as a control id.
      if (ref.destination == nullptr || ControlCount(ref) == 0) return MIXERR_INVALCONTROL;
      // Tells the caller which line owns the control, as this query does not read dwLineID.
      controls.dwLineID = ref.source != nullptr ? ref.source->lineId : ref.destination->lineId;
      break;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
      ref = FindLine(topology, controls.dwLineID);
      if (ref.destination == nullptr) return MIXERR_INVALLINE;
      if (ControlCount(ref) == 0 || ControlType(ref) != controls.dwControlType) return MIXERR_INVALCONTROL;
      break;
    default:
      return MMSYSERR_INVALFLAG;
  }
  // Each line has at most one control, so every query fills one record.
  FillControl(ref, *controls.pamxctrl);
  return MMSYSERR_NOERROR;
}

MMRESULT AnswerControlDetails(const MixerTopology& topology, const MIXERCONTROLDETAILS& details, DWORD query) {
  DetailsTarget target;
  if (query == MIXER_GETCONTROLDETAILSF_VALUE) {
    // The kind of control is not known yet, so one size is tested for both; in the published API
    // the unsigned and the boolean entry are 4 bytes each.
    MMRESULT result = CheckDetails(topology, details, sizeof(MIXERCONTROLDETAILS_UNSIGNED), target);
    if (result != MMSYSERR_NOERROR) return result;
    if (target.line.source != nullptr) {
      // One channel asked for: the first channel's value.
      const std::vector<DWORD>& volume = target.line.source->volume;
      // A fader without channel values still accepts cChannels = 1 and then reads as 0.
      for (DWORD k = 0; k < target.entries; ++k)
        EntryAt<MIXERCONTROLDETAILS_UNSIGNED>(details, k)->dwValue = volume.empty() ? 0 : volume[k];
    } else {
      const std::vector<bool>& selected = target.line.destination->selected;
      // The list of marks may be shorter than the list of sources; items beyond its end read as
      // not selected.
      for (DWORD k = 0; k < target.entries; ++k)
        EntryAt<MIXERCONTROLDETAILS_BOOLEAN>(details, k)->fValue = k < selected.size() && selected[k] ? 1 : 0;
    }
    return MMSYSERR_NOERROR;
  }
  if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
    MMRESULT result = CheckDetails(topology, details, sizeof(MIXERCONTROLDETAILS_LISTTEXTA), target);
    if (result != MMSYSERR_NOERROR) return result;
    if (target.line.source != nullptr) return MMSYSERR_INVALPARAM;  // a fader has no item list
    // Items come in the order of the sources, as in the VALUE query, so text k describes value k.
    for (DWORD k = 0; k < target.entries; ++k) {
      const MixerSourceLineState& source = target.line.destination->sources[k];
      auto* item = EntryAt<MIXERCONTROLDETAILS_LISTTEXTA>(details, k);
      // The line id lets the caller match an item to its source line without comparing names.
      item->dwParam1 = source.lineId;
      item->dwParam2 = source.componentType;
      CopyName(item->szName, source.name);
    }
    return MMSYSERR_NOERROR;
  }
  return MMSYSERR_INVALFLAG;
}

// Reads and checks all the values before the device is called, so a refused record changes
// nothing, even when only its last value is out of bounds. The device's own result is returned as
// it is.
MMRESULT ApplyControlDetails(const MixerTopology& topology, const MIXERCONTROLDETAILS& details, MixerDevice& device) {
  DetailsTarget target;
  MMRESULT result = CheckDetails(topology, details, sizeof(MIXERCONTROLDETAILS_UNSIGNED), target);
  if (result != MMSYSERR_NOERROR) return result;
  if (target.line.source != nullptr) {
    const MixerSourceLineState& line = *target.line.source;
    // Sized by the line, not by the record: a stereo fader given the single value 30000 passes
    // {30000, 30000} to SetVolume.
    std::vector<DWORD> volume(line.volume.size());
    for (DWORD c = 0; c < volume.size(); ++c) {
      // One value given sets every channel alike.
      const DWORD value = EntryAt<MIXERCONTROLDETAILS_UNSIGNED>(details, target.entries == 1 ? 0 : c)->dwValue;
      if (value < line.volumeMinimum || value > line.volumeMaximum) return MMSYSERR_INVALPARAM;
      volume[c] = value;
    }
    return device.SetVolume(line, volume);
  }
  const MixerDestinationState& destination = *target.line.destination;
  std::vector<bool> selected(target.entries);
  DWORD on = 0;
  for (DWORD k = 0; k < target.entries; ++k) {
    // Any non-zero value marks the item, not just 1.
    selected[k] = EntryAt<MIXERCONTROLDETAILS_BOOLEAN>(details, k)->fValue != 0;
    on += selected[k] ? 1u : 0u;
  }
  // No item marked leaves the choice to the system (MixerBackend.h).
  if (destination.selector == MixerSelectorType::Mux && on > 1) return MMSYSERR_INVALPARAM;
  // Hands over a mark for each source, so sources left at 0 are switched off rather than kept as
  // they were.
  return device.SetSelection(destination, selected);
}
