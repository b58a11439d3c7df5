// SPDX-License-Identifier: GPL-3.0-or-later
// How the sound server's capture inputs appear as the mixer's wave-in
// destination. Pure functions over a reading of the server, so the rules
// are tested without one.
//
// Lines, in order: each port of each hardware source (a source without
// ports is one line), then the monitor of each sink as an analog line named
// "Stereo Mix", the default sink's first. Each line's VOLUME control is its
// source's volume on 0..65535 for 0..100 %; the destination's MUX marks the
// line this process chose (RecordingSourceChoice.h), and without a choice the
// line of the default source (and of its active port).
#pragma once

#include "platform/winmm/MixerTopology.h"
#include "platform/winmm/RecordingSourceChoice.h"

#include <pulse/volume.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct PulsePortReading {
  std::string name;
  std::string description;
  int type = 0;  // pa_device_port_type_t
  bool unavailable = false;
};

struct PulseSourceReading {
  std::uint32_t index = 0;
  std::string name;
  std::string description;
  std::string formFactor;  // device.form_factor, may be empty
  bool isMonitor = false;
  std::string monitorOfSinkName;
  std::vector<pa_volume_t> volume;  // per channel
  std::vector<PulsePortReading> ports;
  std::string activePort;
};

struct PulseServerReading {
  std::string serverName;
  std::string defaultSinkName;
  std::string defaultSourceName;
  std::vector<PulseSourceReading> sources;  // in the server's index order
};

// Where a line of the mixer leads on the server.
struct PulseLineTarget {
  std::uint32_t sourceIndex = 0;
  std::string sourceName;
  std::string portName;  // empty: the source has no ports
};

// The line id of a line: the source's index and the port's place, so that
// it stays the same from one reading to the next.
std::uint32_t PulseLineId(std::uint32_t sourceIndex, std::uint32_t portSlot);
// The ids of the lines a source gives (one per port, or one for the source),
// which are also the ids of their VOLUME controls.
std::vector<std::uint32_t> PulseLineIdsOf(const PulseSourceReading& source);
// The wave-in destination's line id, which is also the id of its MUX.
std::uint32_t PulseDestinationLineId();

// The mixer device for one reading and the process's choice of source;
// `targets` receives each line's target.
MixerTopology BuildPulseMixerTopology(const PulseServerReading& reading,
                                      std::map<std::uint32_t, PulseLineTarget>& targets,
                                      const std::optional<RecordingSourceChoice>& choice = std::nullopt);

// 0..65535 stands for 0..PA_VOLUME_NORM; louder than 100 % reads as 65535.
std::uint32_t MixerVolumeOfPulse(pa_volume_t volume);
pa_volume_t PulseVolumeOfMixer(std::uint32_t value);
