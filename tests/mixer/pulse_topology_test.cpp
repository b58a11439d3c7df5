// SPDX-License-Identifier: GPL-3.0-or-later
// How the server's capture inputs become the wave-in destination's lines.
#include "platform/winmm/pulse/PulseMixerTopology.h"

#include "platform/winmm/mixer.h"

#include <gtest/gtest.h>

#include <pulse/def.h>

#include <set>

namespace {

// Feeds hand-built server readings to BuildPulseMixerTopology and checks the mixer lines that come
// out, without a running server. The helpers make capture sources and sink monitors, and Reading
// combines them into one sample machine. The builder returns the lines and also fills a map from
// line id to the source and port behind it, so tests look at both results together. Separate tests
// cover the conversion between the two volume scales and the ids by which a source's lines are
// found again.
PulseSourceReading Source(std::uint32_t index, std::string name, std::string description) {
  PulseSourceReading source;
  source.index = index;
  source.name = std::move(name);
  source.description = std::move(description);
  source.volume = {PA_VOLUME_NORM, PA_VOLUME_NORM / 2};
  return source;
}

PulseSourceReading Monitor(std::uint32_t index, std::string sink) {
  // The name is built from sink before the move below empties it.
  PulseSourceReading monitor = Source(index, sink + ".monitor", "Monitor of " + sink);
  monitor.isMonitor = true;
  monitor.monitorOfSinkName = std::move(sink);
  return monitor;
}

// A sound card with three ports, a USB microphone without ports, and two
// sinks' monitors, the default sink's listed last.
PulseServerReading Reading() {
  PulseServerReading reading;
  reading.serverName = "pulseaudio";
  reading.defaultSinkName = "card.analog";
  reading.defaultSourceName = "card.input";
  // The other sink's monitor is listed first on purpose: if the builder kept the server's order,
  // the default sink's monitor would not lead.
  reading.sources.push_back(Monitor(0, "hdmi"));
  PulseSourceReading card = Source(1, "card.input", "Built-in Audio");
  // The last value of a port marks it as disconnected. Line In has it set and is also the active
  // port, so the sample shows that a disconnected port can still be the selected line.
  card.ports = {
      {"analog-input-mic", "Microphone", PA_DEVICE_PORT_TYPE_MIC, false},
      {"analog-input-linein", "Line In", PA_DEVICE_PORT_TYPE_UNKNOWN, true},
      {"analog-input-cd", "CD", PA_DEVICE_PORT_TYPE_UNKNOWN, false},
  };
  card.activePort = "analog-input-linein";
  reading.sources.push_back(card);
  PulseSourceReading usb = Source(4, "usb.mic", "USB Audio");
  // The description "USB Audio" says nothing about a microphone, so the form factor has to decide
  // the line's type.
  usb.formFactor = "webcam";
  reading.sources.push_back(usb);
  reading.sources.push_back(Monitor(5, "card.analog"));
  return reading;
}

TEST(PulseMixerTopology, ListsPortsThenSourcesThenMonitorsWithTheDefaultSinksFirst) {
  std::map<std::uint32_t, PulseLineTarget> targets;
  const MixerTopology topology = BuildPulseMixerTopology(Reading(), targets);
  ASSERT_EQ(topology.destinations.size(), 1u);
  const MixerDestinationState& destination = topology.destinations[0];
  EXPECT_EQ(destination.componentType, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  EXPECT_EQ(destination.selector, MixerSelectorType::Mux);

  struct Expected {
    const char* name;
    DWORD type;
    const char* source;
    const char* port;
  };
  // Three ports, one source without ports and two monitors give six lines. A monitor is called
  // "Stereo Mix" whatever its own description says, so two lines can share a name and differ by id
  // alone.
  const Expected expected[] = {
      {"Microphone", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "card.input", "analog-input-mic"},
      {"Line In", MIXERLINE_COMPONENTTYPE_SRC_LINE, "card.input", "analog-input-linein"},
      {"CD", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "card.input", "analog-input-cd"},
      {"USB Audio", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "usb.mic", ""},
      {"Stereo Mix", MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "card.analog.monitor", ""},
      {"Stereo Mix", MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "hdmi.monitor", ""},
  };
  ASSERT_EQ(destination.sources.size(), std::size(expected));
  // Starts with the destination's id, so a source line that reuses it is caught as a duplicate as
  // well.
  std::set<DWORD> ids{destination.lineId};
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const MixerSourceLineState& line = destination.sources[k];
    EXPECT_EQ(line.name, expected[k].name) << k;
    EXPECT_EQ(line.componentType, expected[k].type) << k;
    // The map is read by line id, not by position; at() throws if a line has no target.
    EXPECT_EQ(targets.at(line.lineId).sourceName, expected[k].source) << k;
    EXPECT_EQ(targets.at(line.lineId).portName, expected[k].port) << k;
    EXPECT_TRUE(ids.insert(line.lineId).second) << "line id twice: " << line.lineId;
  }
  EXPECT_TRUE(destination.sources[1].disconnected);
  EXPECT_FALSE(destination.sources[0].disconnected);
  // The default source records through its active port.
  EXPECT_EQ(destination.selected, (std::vector<bool>{false, true, false, false, false, false}));
}

TEST(PulseMixerTopology, KeepsLineIdsWhenOtherSourcesComeAndGo) {
  std::map<std::uint32_t, PulseLineTarget> targets;
  PulseServerReading reading = Reading();
  const MixerTopology before = BuildPulseMixerTopology(reading, targets);
  // The sources are the hdmi monitor, the card, the USB microphone and the other monitor, so
  // offset 2 is the USB one.
  reading.sources.erase(reading.sources.begin() + 2);  // the USB microphone leaves
  reading.sources.push_back(Source(9, "new", "New Source"));
  const MixerTopology after = BuildPulseMixerTopology(reading, targets);
  EXPECT_EQ(after.destinations[0].sources[0].lineId, before.destinations[0].sources[0].lineId);
  // The new source takes the position the USB microphone had. Positions move as sources come and
  // go, so code that remembers a line has to keep its id.
  EXPECT_EQ(after.destinations[0].sources[3].name, "New Source");
  // The same map is passed twice. Six lines lose one and gain one; an entry left over from the
  // first build would make seven.
  EXPECT_EQ(targets.size(), 6u);
}

TEST(PulseMixerTopology, TypesASourceWithoutPortsByFormFactorOrDescription) {
  struct Case {
    const char* formFactor;
    const char* description;
    DWORD expected;
  };
  // The form factor is looked at first, then words in the description. A word has to stand alone:
  // "cdrom" in a path is not a CD, and the "mic" inside "Dynamic" is not a microphone. A form
  // factor that settles nothing, such as "internal", leaves the type undefined here.
  const Case cases[] = {
      {"microphone", "Unix FIFO source /tmp/x/pipe", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
      {"headset", "", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
      {"", "Front Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
      {"", "Line Input", MIXERLINE_COMPONENTTYPE_SRC_LINE},
      {"", "CD Player", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
      {"internal", "Unix FIFO source /tmp/cdrom/pipe", MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
      {"", "Dynamic mixer", MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
  };
  for (const Case& c : cases) {
    PulseServerReading reading;
    PulseSourceReading source = Source(0, "s", c.description);
    source.formFactor = c.formFactor;
    reading.sources.push_back(source);
    std::map<std::uint32_t, PulseLineTarget> targets;
    const MixerTopology topology = BuildPulseMixerTopology(reading, targets);
    ASSERT_EQ(topology.destinations[0].sources.size(), 1u);
    EXPECT_EQ(topology.destinations[0].sources[0].componentType, c.expected) << c.description;
  }
}

TEST(PulseMixerTopology, TypesAPortByItsKindBeforeItsName) {
  struct Case {
    int type;
    const char* name;
    DWORD expected;
  };
  // A telling port type beats the name, so a line port named "analog-input-mic" is a line input.
  // With the unknown type the name decides.
  const Case cases[] = {
      {PA_DEVICE_PORT_TYPE_HEADSET, "analog-input-headset-mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
      {PA_DEVICE_PORT_TYPE_LINE, "analog-input-mic", MIXERLINE_COMPONENTTYPE_SRC_LINE},
      {PA_DEVICE_PORT_TYPE_PHONE, "phone", MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE},
      {PA_DEVICE_PORT_TYPE_UNKNOWN, "analog-input-front-mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
      {PA_DEVICE_PORT_TYPE_HDMI, "hdmi-input", MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},
  };
  for (const Case& c : cases) {
    PulseServerReading reading;
    PulseSourceReading source = Source(0, "s", "Card");
    source.ports = {{c.name, "", c.type, false}};
    reading.sources.push_back(source);
    std::map<std::uint32_t, PulseLineTarget> targets;
    const MixerTopology topology = BuildPulseMixerTopology(reading, targets);
    EXPECT_EQ(topology.destinations[0].sources[0].componentType, c.expected) << c.name;
    EXPECT_EQ(topology.destinations[0].sources[0].name, c.name);  // no description: the port's name
  }
}

TEST(PulseMixerTopology, NoServerSourcesGiveADestinationWithoutLines) {
  std::map<std::uint32_t, PulseLineTarget> targets;
  const MixerTopology topology = BuildPulseMixerTopology(PulseServerReading{}, targets);
  ASSERT_EQ(topology.destinations.size(), 1u);
  EXPECT_TRUE(topology.destinations[0].sources.empty());
  EXPECT_TRUE(targets.empty());
}

TEST(PulseMixerVolume, MapsZeroToFullScaleBothWaysAndRoundTrips) {
  EXPECT_EQ(MixerVolumeOfPulse(PA_VOLUME_MUTED), 0u);
  EXPECT_EQ(MixerVolumeOfPulse(PA_VOLUME_NORM), 65535u);
  // Amplification above 100 % has no place on the mixer's scale, so 98304 is cut to 65535.
  EXPECT_EQ(MixerVolumeOfPulse(PA_VOLUME_NORM * 3 / 2), 65535u);
  // 32768 of 65536 is 32767.5 on a scale that ends at 65535, and it is rounded up.
  EXPECT_EQ(MixerVolumeOfPulse(PA_VOLUME_NORM / 2), 32768u);
  EXPECT_EQ(PulseVolumeOfMixer(0), PA_VOLUME_MUTED);
  EXPECT_EQ(PulseVolumeOfMixer(65535), PA_VOLUME_NORM);
  EXPECT_EQ(PulseVolumeOfMixer(70000), PA_VOLUME_NORM);
  // The server's scale has one step more than the mixer's, so each of the 65536 mixer values can
  // come back unchanged. Rounding down in either direction could lose a step, and a slider would
  // drift each time its value was read and set again.
  for (std::uint32_t value = 0; value <= 65535; ++value)
    ASSERT_EQ(MixerVolumeOfPulse(PulseVolumeOfMixer(value)), value);
}

TEST(PulseMixerVolume, ReadsEachChannel) {
  std::map<std::uint32_t, PulseLineTarget> targets;
  PulseServerReading reading;
  reading.sources.push_back(Source(0, "s", "Mic"));
  const MixerTopology topology = BuildPulseMixerTopology(reading, targets);
  // Source gives the first channel full volume and the second half of it, which become 65535 and
  // 32768.
  EXPECT_EQ(topology.destinations[0].sources[0].volume, (std::vector<DWORD>{65535, 32768}));
  EXPECT_EQ(topology.destinations[0].sources[0].volumeMaximum, 65535u);
}

}  // namespace

namespace {

// A change the server reports for a source names its lines by these ids.
TEST(PulseMixerTopology, TheLineIdsOfASourceAreThoseOfItsLinesAndTheMuxIsTheDestinations) {
  const PulseServerReading reading = Reading();
  std::map<std::uint32_t, PulseLineTarget> targets;
  const MixerTopology topology = BuildPulseMixerTopology(reading, targets);
  for (const PulseSourceReading& source : reading.sources) {
    // Gathers the ids from the map the builder filled, so PulseLineIdsOf is compared with what was
    // really built and the two ways of forming an id cannot drift apart.
    std::set<std::uint32_t> lines;
    for (const auto& [lineId, target] : targets)
      if (target.sourceIndex == source.index) lines.insert(lineId);
    const std::vector<std::uint32_t> ids = PulseLineIdsOf(source);
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()), lines) << source.name;
    // The card with three ports has three ids, a source without ports one. Counting the list also
    // catches an id given twice, which the set above would hide.
    EXPECT_EQ(ids.size(), std::max<std::size_t>(1, source.ports.size())) << source.name;
  }
  EXPECT_EQ(PulseDestinationLineId(), topology.destinations.at(0).lineId);
}

}  // namespace
