// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseMixerTopology.h"

#include "platform/winmm/mixer.h"

#include <pulse/def.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

namespace {

// Turns a reading of the server into one recording destination whose source lines are the capture
// inputs, followed by the monitors. While it builds the lines it fills the caller's map from line
// id to source and port, which a later set needs to find what a line stands for. Line ids are
// computed from source index and port position alone, so change reports can name the same lines
// without building the topology again. Volumes are scaled between the server's range and 0 to
// 65535 in both directions.
constexpr DWORD kDestinationLineId = 0xFFFF0000;
constexpr DWORD kMixerVolumeMaximum = 65535;
constexpr const char* kMonitorLineName = "Stereo Mix";

// The lower-case words of a text, split at everything but letters and digits.
std::set<std::string> WordsOf(std::string_view text) {
  std::set<std::string> words;
  std::string word;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.insert(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before the next word is
      // gathered.
      word.clear();
    }
  }
  if (!word.empty()) words.insert(std::move(word));
  return words;
}

// What a port's or a source's name says it is, when nothing better does.
DWORD ComponentTypeOfWords(std::string_view text) {
  const std::set<std::string> words = WordsOf(text);
  auto has = [&words](const char* word) { return words.count(word) != 0; };
  // Whole words are compared, so "dynamic" is no "mic". The order decides when several match:
  // "Line Mic" is a microphone. "analog-input-linein" splits into analog, input and linein, and so
  // gives a line input.
  if (has("mic") || has("microphone")) return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
  if (has("linein") || has("line")) return MIXERLINE_COMPONENTTYPE_SRC_LINE;
  if (has("cd")) return MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
  return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

DWORD ComponentTypeOfPort(const PulsePortReading& port) {
  switch (port.type) {
    case PA_DEVICE_PORT_TYPE_MIC:
    case PA_DEVICE_PORT_TYPE_HEADSET:
    case PA_DEVICE_PORT_TYPE_HANDSET:
    case PA_DEVICE_PORT_TYPE_HANDSFREE:
      return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    case PA_DEVICE_PORT_TYPE_LINE:
      return MIXERLINE_COMPONENTTYPE_SRC_LINE;
    case PA_DEVICE_PORT_TYPE_PHONE:
      return MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE;
    default:
      // Any other port type tells too little, so the words of the port's name decide.
      return ComponentTypeOfWords(port.name);
  }
}

DWORD ComponentTypeOfSource(const PulseSourceReading& source) {
  static const std::set<std::string_view> kMicrophoneFormFactors = {"microphone", "headset", "handset", "hands-free",
                                                                    "webcam"};
  // The form factor wins over the description, whose words are only searched when it names no
  // microphone.
  if (kMicrophoneFormFactors.count(source.formFactor) != 0) return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
  return ComponentTypeOfWords(source.description);
}

MixerSourceLineState LineOf(const PulseSourceReading& source, DWORD lineId, DWORD componentType,
                            const std::string& name) {
  MixerSourceLineState line;
  line.lineId = lineId;
  line.componentType = componentType;
  line.shortName = name;
  line.name = name;
  line.volumeMaximum = kMixerVolumeMaximum;
  for (pa_volume_t volume : source.volume) line.volume.push_back(MixerVolumeOfPulse(volume));
  return line;
}

}  // namespace

// Source 3 with slot 2 gives (3 + 1) << 8 | 2 = 0x402. Adding one keeps source 0 with slot 0 from
// getting the id 0. Slot 0 stands for a source shown as a single line; ports count from 1.
std::uint32_t PulseLineId(std::uint32_t sourceIndex, std::uint32_t portSlot) {
  // Below the destination's id for every index the server will reach.
  return ((sourceIndex + 1) << 8) | (portSlot & 0xFF);
}

// Must number lines exactly as BuildPulseMixerTopology does, or change reports would name lines
// that no program was shown. A monitor is one line even when it has ports.
std::vector<std::uint32_t> PulseLineIdsOf(const PulseSourceReading& source) {
  if (source.isMonitor || source.ports.empty()) return {PulseLineId(source.index, 0)};
  std::vector<std::uint32_t> ids;
  for (std::uint32_t p = 0; p < source.ports.size(); ++p) ids.push_back(PulseLineId(source.index, p + 1));
  return ids;
}

std::uint32_t PulseDestinationLineId() { return kDestinationLineId; }

MixerTopology BuildPulseMixerTopology(const PulseServerReading& reading,
                                      std::map<std::uint32_t, PulseLineTarget>& targets,
                                      const std::optional<RecordingSourceChoice>& choice) {
  // Lines of sources that have gone since the last reading must not stay reachable.
  targets.clear();
  MixerDestinationState destination;
  destination.lineId = kDestinationLineId;
  destination.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  destination.shortName = "Recording";
  destination.name = "Recording Control";
  destination.selector = MixerSelectorType::Mux;

  auto add = [&](MixerSourceLineState line, const PulseSourceReading& source, const std::string& port) {
    // A choice must match in both source and port, whichever port is active; if its source is
    // gone, no line is marked. Without a choice, the default source's active port is marked, or
    // its only line when it has no ports.
    const bool records = choice
                             ? source.name == choice->sourceName && port == choice->portName
                             : source.name == reading.defaultSourceName && (port.empty() || port == source.activePort);
    destination.selected.push_back(records);
    // Recorded before the line is moved from below. `selected` and `sources` grow together, so one
    // index serves both.
    targets[line.lineId] = {source.index, source.name, port};
    destination.sources.push_back(std::move(line));
  };

  for (const PulseSourceReading& source : reading.sources) {
    if (source.isMonitor) continue;
    if (source.ports.empty()) {
      add(LineOf(source, PulseLineId(source.index, 0), ComponentTypeOfSource(source), source.description), source, "");
      continue;
    }
    for (std::uint32_t p = 0; p < source.ports.size(); ++p) {
      const PulsePortReading& port = source.ports[p];
      MixerSourceLineState line = LineOf(source, PulseLineId(source.index, p + 1), ComponentTypeOfPort(port),
                                         port.description.empty() ? port.name : port.description);
      line.disconnected = port.unavailable;
      add(std::move(line), source, port.name);
    }
  }

  std::vector<const PulseSourceReading*> monitors;
  for (const PulseSourceReading& source : reading.sources)
    if (source.isMonitor) monitors.push_back(&source);
  // Every monitor line has the same name, so the default sink's monitor comes first, where a
  // search by name meets it; the others keep the server's order.
  std::stable_partition(monitors.begin(), monitors.end(), [&](const PulseSourceReading* monitor) {
    return monitor->monitorOfSinkName == reading.defaultSinkName;
  });
  for (const PulseSourceReading* monitor : monitors)
    add(LineOf(*monitor, PulseLineId(monitor->index, 0), MIXERLINE_COMPONENTTYPE_SRC_ANALOG, kMonitorLineName),
        *monitor, "");

  MixerTopology topology;
  topology.productName = reading.serverName.empty() ? "PulseAudio" : reading.serverName;
  topology.destinations.push_back(std::move(destination));
  return topology;
}

// Volumes amplified beyond PA_VOLUME_NORM read as the maximum. Below it, adding half the divisor
// rounds to the nearest step.
std::uint32_t MixerVolumeOfPulse(pa_volume_t volume) {
  if (volume >= PA_VOLUME_NORM) return kMixerVolumeMaximum;
  return static_cast<std::uint32_t>((std::uint64_t{volume} * kMixerVolumeMaximum + PA_VOLUME_NORM / 2) /
                                    PA_VOLUME_NORM);
}

// Rounded like its counterpart, so a value that was set reads back unchanged: 32768 becomes 32769
// of 65536, which converts back to 32768. The maximum, 65535, gives exactly PA_VOLUME_NORM, so no
// set amplifies a source.
pa_volume_t PulseVolumeOfMixer(std::uint32_t value) {
  value = std::min<std::uint32_t>(value, kMixerVolumeMaximum);
  return static_cast<pa_volume_t>((std::uint64_t{value} * PA_VOLUME_NORM + kMixerVolumeMaximum / 2) /
                                  kMixerVolumeMaximum);
}
