// SPDX-License-Identifier: GPL-3.0-or-later
// The source this process records from, as its mixer's MUX chose it
// (PulseMixerBackend.h): its record streams on device 0 and on WAVE_MAPPER
// connect to that source by name (PulseWaveInBackend.h). Without a choice
// they go where the server routes an unnamed stream, the desktop's default
// source, and follow it when it changes. The default source belongs to the
// user: nothing of this layer ever sets it.
//
// Process-wide, kept across connections, so that a server that restarts is
// recorded from as chosen. Threads: any.
#pragma once

#include <optional>
#include <string>

struct PulseSourceChoice {
  std::string sourceName;
  std::string portName;  // the port line picked; empty for a source without ports
  bool operator==(const PulseSourceChoice&) const = default;
};

// Nothing: no choice of the process's own, the default source records.
std::optional<PulseSourceChoice> CurrentPulseSourceChoice();
void SetPulseSourceChoice(std::optional<PulseSourceChoice> choice);
