// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/MixerExports.h"

#include "platform/winmm/mixer.h"

#include <cstring>

namespace {

// Finds a mixer function by its exact, case-sensitive name in a constant table and returns its
// address as a generic function pointer.
struct NamedExport {
  const char* name;
  FARPROC function;
};

// The casts drop the signatures, so the caller must cast each pointer back to the exact type
// before calling it.
const NamedExport kExports[] = {
    {"mixerGetNumDevs", reinterpret_cast<FARPROC>(&mixerGetNumDevs)},
    {"mixerOpen", reinterpret_cast<FARPROC>(&mixerOpen)},
    {"mixerClose", reinterpret_cast<FARPROC>(&mixerClose)},
    {"mixerGetLineInfoA", reinterpret_cast<FARPROC>(&mixerGetLineInfoA)},
    {"mixerGetLineControlsA", reinterpret_cast<FARPROC>(&mixerGetLineControlsA)},
    {"mixerGetControlDetailsA", reinterpret_cast<FARPROC>(&mixerGetControlDetailsA)},
    {"mixerSetControlDetails", reinterpret_cast<FARPROC>(&mixerSetControlDetails)},
};

}  // namespace

FARPROC MixerGetProcAddress(LPCSTR name) {
  // strcmp needs a real string, so null is answered first.
  if (name == nullptr) return nullptr;
  for (const NamedExport& entry : kExports)
    if (std::strcmp(entry.name, name) == 0) return entry.function;
  return nullptr;
}
