// SPDX-License-Identifier: GPL-3.0-or-later
// The table through which the mixer routines reach the winmm mixer
// functions. The table is bound by name from the layer on first use; a
// function the layer does not offer stays null, and a routine that needs it
// fails as it does for a failed call.
//
// Contract: used on the recorder window's thread only. The override is for
// tests; it is not owned and must outlive its ScopedMixerFunctions.
#pragma once

#include "platform/winmm/MixerExports.h"
#include "platform/winmm/mixer.h"

#include <functional>

struct MixerFunctions {
  decltype(&mixerOpen) open = nullptr;
  decltype(&mixerClose) close = nullptr;
  decltype(&mixerGetLineInfoA) getLineInfo = nullptr;
  decltype(&mixerGetLineControlsA) getLineControls = nullptr;
  decltype(&mixerGetControlDetailsA) getControlDetails = nullptr;
  decltype(&mixerSetControlDetails) setControlDetails = nullptr;
};

// Looks a function up by its published name; null when there is none.
using MixerProcLookup = std::function<FARPROC(const char* name)>;

// Binds every entry of the table by name through `lookup`.
MixerFunctions BindMixerFunctions(const MixerProcLookup& lookup);

// The table the routines use: the override while one is in place, else the
// layer's functions, bound on the first call.
const MixerFunctions& ActiveMixerFunctions();

// Puts `table` in place of the bound one for its lifetime.
class ScopedMixerFunctions {
 public:
  explicit ScopedMixerFunctions(const MixerFunctions& table);
  ~ScopedMixerFunctions();
  ScopedMixerFunctions(const ScopedMixerFunctions&) = delete;
  ScopedMixerFunctions& operator=(const ScopedMixerFunctions&) = delete;

 private:
  const MixerFunctions* m_previous;
};
