// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/MixerFunctions.h"

namespace {

// Null while no override is in place. Scopes nest by each restoring the one before, so they must
// end in reverse order.
const MixerFunctions* g_override = nullptr;

template <typename Function>
void Bind(Function& entry, const MixerProcLookup& lookup, const char* name) {
  // The cast is unchecked: the name passed must belong to a function of exactly the entry's type.
  entry = reinterpret_cast<Function>(lookup(name));
}

}  // namespace

MixerFunctions BindMixerFunctions(const MixerProcLookup& lookup) {
  MixerFunctions table;
  Bind(table.open, lookup, "mixerOpen");
  Bind(table.close, lookup, "mixerClose");
  Bind(table.getLineInfo, lookup, "mixerGetLineInfoA");
  Bind(table.getLineControls, lookup, "mixerGetLineControlsA");
  Bind(table.getControlDetails, lookup, "mixerGetControlDetailsA");
  Bind(table.setControlDetails, lookup, "mixerSetControlDetails");
  return table;
}

const MixerFunctions& ActiveMixerFunctions() {
  if (g_override != nullptr) return *g_override;
  // Bound once and kept; an override is checked first, so the layer is not looked up while one is
  // in place.
  static const MixerFunctions bound = BindMixerFunctions(&MixerGetProcAddress);
  return bound;
}

ScopedMixerFunctions::ScopedMixerFunctions(const MixerFunctions& table) : m_previous(g_override) {
  g_override = &table;
}

ScopedMixerFunctions::~ScopedMixerFunctions() { g_override = m_previous; }
