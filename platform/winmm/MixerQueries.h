// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the published mixer records from one reading of a device's state.
// The mixer functions check the record pointers and sizes first and then
// call these; the query is the flag word's query bits.
//
// Pure functions over their arguments; callable from any thread.
#pragma once

#include "platform/winmm/MixerBackend.h"
#include "platform/winmm/MixerTopology.h"
#include "platform/winmm/mixer.h"

MMRESULT AnswerLineInfo(const MixerTopology& topology, MIXERLINEA& line, DWORD query);
MMRESULT AnswerLineControls(const MixerTopology& topology, MIXERLINECONTROLSA& controls, DWORD query);
MMRESULT AnswerControlDetails(const MixerTopology& topology, const MIXERCONTROLDETAILS& details, DWORD query);
// Checks the new values against the control and hands them to the device.
MMRESULT ApplyControlDetails(const MixerTopology& topology, const MIXERCONTROLDETAILS& details, MixerDevice& device);
