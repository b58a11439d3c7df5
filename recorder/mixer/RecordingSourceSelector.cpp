// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/RecordingSourceSelector.h"

#include "recorder/mixer/MixerFunctions.h"
#include "recorder/mixer/MixerRoutines.h"
#include "recorder/mixer/SourceLineClassifier.h"

#include <optional>
#include <vector>

namespace {

// Chooses which input line records by writing one boolean per item to the MUX of the wave-in
// destination. Both public functions check the handle and the function table first and then look
// up the MUX. Selecting a source reads the item list, classifies each item like a mixer line until
// one matches, and marks that one; following the system writes the same kind of array with nothing
// marked. The MUX is looked up on each call, so its item count is current.
bool HasEveryFunction(const MixerFunctions& mixer) {
  return mixer.getLineInfo != nullptr && mixer.getLineControls != nullptr && mixer.getControlDetails != nullptr &&
         mixer.setControlDetails != nullptr;
}

// The MUX of the wave-in destination, with at least one item. A destination
// whose selector is a MIXER control (several inputs at once) has no MUX and
// so no single recording source to choose.
std::optional<MIXERCONTROLA> FindSelector(HMIXER handle) {
  const std::optional<MIXERLINEA> destination = FindWaveInDestination(handle);
  if (!destination) return std::nullopt;
  MIXERCONTROLA selector{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof(MIXERLINECONTROLSA);
  controls.dwLineID = destination->dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(MIXERCONTROLA);
  controls.pamxctrl = &selector;
  // getLineControls is called without a null test, so callers must have passed HasEveryFunction.
  // The item count is looked at only when the call succeeded, since || stops at the first true
  // operand.
  if (ActiveMixerFunctions().getLineControls(reinterpret_cast<HMIXEROBJ>(handle), &controls,
                                             MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
          MMSYSERR_NOERROR ||
      selector.cMultipleItems < 1)
    return std::nullopt;
  return selector;
}

}  // namespace

bool SelectRecordingSource(HMIXER handle, int source) {
  if (IsNoMixer(handle)) return false;
  const MixerFunctions& mixer = ActiveMixerFunctions();
  if (!HasEveryFunction(mixer)) return false;
  const auto object = reinterpret_cast<HMIXEROBJ>(handle);
  const std::optional<MIXERCONTROLA> found = FindSelector(handle);
  if (!found) return false;
  const MIXERCONTROLA& selector = *found;

  const DWORD count = selector.cMultipleItems;
  // FindSelector guarantees at least one item, so neither array is empty. Both have one entry per
  // item, and an index found in `items` is valid in `values`.
  std::vector<MIXERCONTROLDETAILS_BOOLEAN> values(count, MIXERCONTROLDETAILS_BOOLEAN{0});
  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(count, MIXERCONTROLDETAILS_LISTTEXTA{});
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(MIXERCONTROLDETAILS);
  details.dwControlID = selector.dwControlID;
  details.cChannels = 1;
  details.cMultipleItems = count;
  // cbDetails is the size of one entry, not of the whole buffer: with one channel the mixer fills
  // `count` entries of this size.
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
  details.paDetails = items.data();
  if (mixer.getControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT) !=
      MMSYSERR_NOERROR)
    return false;

  // `count` is one past the last index and stands for "not found"; the loop also stops on it, so
  // the first match wins. With 3 items and a match at index 1, index 2 is not examined and {0, 1,
  // 0} is written.
  DWORD chosen = count;
  for (DWORD k = 0; k < count && chosen == count; ++k) {
    // For a MUX, the list text carries the line ID in dwParam1 and the component type in dwParam2,
    // the same facts FindSourceLine takes from a line.
    const SourceLineRecord record{items[k].dwParam1, items[k].dwParam2,
                                  UpperCaseLineName(items[k].szName, sizeof items[k].szName)};
    if (ClassifySourceLine(record) == source) chosen = k;
  }
  if (chosen == count) return false;

  values[chosen].fValue = 1;
  details.cMultipleItems = count;
  // The entry size and the buffer must change together: the same `details` described list texts
  // for the read and now describes booleans for the write.
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
  details.paDetails = values.data();
  return mixer.setControlDetails(object, &details, MIXER_OBJECTF_MIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
         MMSYSERR_NOERROR;
}

bool FollowSystemRecordingSource(HMIXER handle) {
  if (IsNoMixer(handle)) return false;
  const MixerFunctions& mixer = ActiveMixerFunctions();
  if (!HasEveryFunction(mixer)) return false;
  const std::optional<MIXERCONTROLA> selector = FindSelector(handle);
  if (!selector) return false;
  std::vector<MIXERCONTROLDETAILS_BOOLEAN> none(selector->cMultipleItems, MIXERCONTROLDETAILS_BOOLEAN{0});
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(MIXERCONTROLDETAILS);
  details.dwControlID = selector->dwControlID;
  details.cChannels = 1;
  details.cMultipleItems = selector->cMultipleItems;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
  details.paDetails = none.data();
  return mixer.setControlDetails(reinterpret_cast<HMIXEROBJ>(handle), &details,
                                 MIXER_OBJECTF_MIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}
