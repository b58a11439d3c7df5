// SPDX-License-Identifier: GPL-3.0-or-later
// The source this process records from, by the sound server's name: what
// the mixer's MUX chose (pulse/PulseMixerBackend.h), or what a program set
// here itself, such as a source named on its command line. The record
// streams of device 0 and of WAVE_MAPPER connect to that source by name
// (pulse/PulseWaveInBackend.h). Without a choice they go where the server
// routes an unnamed stream, the desktop's default source, and follow it when
// it changes. The default source belongs to the user: nothing of this layer
// ever sets it. The scripted backends keep choices of their own.
//
// A project's own addition to the mixer and wave-input functions.
// Process-wide, kept across connections, so that a server that restarts is
// recorded from as chosen. Threads: any.
#pragma once

#include <optional>
#include <string>

struct RecordingSourceChoice {
  std::string sourceName;
  std::string portName;  // the port line picked; empty for a source without ports
  bool operator==(const RecordingSourceChoice&) const = default;
};

// Nothing: no choice of the process's own, the default source records.
std::optional<RecordingSourceChoice> CurrentRecordingSourceChoice();
void SetRecordingSourceChoice(std::optional<RecordingSourceChoice> choice);
