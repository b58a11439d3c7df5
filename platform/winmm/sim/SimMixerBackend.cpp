// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/sim/SimMixerBackend.h"

#include <algorithm>
#include <memory>
#include <utility>

// Keeps one scripted mixer in memory and serves it to the devices opened on it. Devices hold no
// mixer state of their own: reads copy the backend's topology, and sets find their target in it by
// line id, change it and tell the registered sinks. m_mutex guards that topology together with the
// sinks, failure rules and call log. It is not recursive, so code that holds it must use
// ReportLocked and not the public methods. BeforeCall is where calls are logged and scripted
// failures chosen; the device methods themselves don't consult the rules.
class SimMixerBackend::Device : public MixerDevice {
 public:
  explicit Device(SimMixerBackend& backend) : m_backend(backend) {}
  ~Device() override {
    // Unregister waits for m_mutex, so a report in progress ends before the sink's address is
    // given up.
    if (m_changes != nullptr) m_backend.Unregister(m_changes);
  }

  // The backend keeps only the address: the sink must live until this device is destroyed. Call it
  // once per device, as the destructor removes just the sink stored last.
  void ReportChanges(MixerChangeSink& sink) override {
    m_changes = &sink;
    m_backend.Register(&sink);
  }

  // Hands out a copy of the whole topology, whatever the second argument asks for.
  MMRESULT Read(MixerTopology& topology, std::optional<DWORD>) override {
    topology = m_backend.Topology();
    return MMSYSERR_NOERROR;
  }

  // `line` is the caller's copy, so its id is looked up in the backend's own state. The volumes
  // are stored as given, with no check of their number against the line's channels.
  MMRESULT SetVolume(const MixerSourceLineState& line, const std::vector<DWORD>& volume) override {
    std::lock_guard lock(m_backend.m_mutex);
    for (MixerDestinationState& destination : m_backend.m_topology.destinations)
      for (MixerSourceLineState& source : destination.sources)
        if (source.lineId == line.lineId) {
          source.volume = volume;
          // Reported under the same lock as the write, so sinks hear of changes in the order they
          // were made. A sink must not call back into the backend here: it would lock m_mutex
          // twice.
          m_backend.ReportLocked(lock, MM_MIXM_CONTROL_CHANGE, line.lineId);
          return MMSYSERR_NOERROR;
        }
    return MIXERR_INVALLINE;
  }

  MMRESULT SetSelection(const MixerDestinationState& destination, const std::vector<bool>& selected) override {
    std::lock_guard lock(m_backend.m_mutex);
    for (MixerDestinationState& own : m_backend.m_topology.destinations)
      if (own.lineId == destination.lineId) {
        // {false, false, false} counts as none marked, and so does an empty vector.
        const bool none = std::find(selected.begin(), selected.end(), true) == selected.end();
        // The lookup finds an entry because SetTopology stores one for each destination under the
        // same lock that replaces the topology.
        own.selected = none ? m_backend.m_systemSelection[own.lineId] : selected;
        m_backend.ReportLocked(lock, MM_MIXM_CONTROL_CHANGE, destination.lineId);
        return MMSYSERR_NOERROR;
      }
    return MIXERR_INVALCONTROL;
  }

 private:
  // The backend outlives its devices: an open handle holds both.
  SimMixerBackend& m_backend;
  MixerChangeSink* m_changes = nullptr;
};

// Goes through SetTopology so that m_systemSelection is filled from the start.
SimMixerBackend::SimMixerBackend(MixerTopology topology) { SetTopology(std::move(topology)); }

void SimMixerBackend::SetDeviceCount(UINT count) {
  std::lock_guard lock(m_mutex);
  m_deviceCount = count;
}

// Replaces the topology and the remembered selections in one locked step. No change is reported;
// open devices see the new state at their next read.
void SimMixerBackend::SetTopology(MixerTopology topology) {
  std::lock_guard lock(m_mutex);
  m_topology = std::move(topology);
  m_systemSelection.clear();
  for (const MixerDestinationState& destination : m_topology.destinations)
    m_systemSelection[destination.lineId] = destination.selected;
}

void SimMixerBackend::ReportChange(UINT message, DWORD id) {
  std::lock_guard lock(m_mutex);
  ReportLocked(lock, message, id);
}

// The unused lock parameter makes the caller show that it holds a lock, which must be the one on
// m_mutex.
void SimMixerBackend::ReportLocked(const std::lock_guard<std::mutex>&, UINT message, DWORD id) {
  for (MixerChangeSink* sink : m_sinks) sink->Changed(message, id);
}

void SimMixerBackend::Register(MixerChangeSink* sink) {
  std::lock_guard lock(m_mutex);
  m_sinks.push_back(sink);
}

void SimMixerBackend::Unregister(MixerChangeSink* sink) {
  std::lock_guard lock(m_mutex);
  m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

MixerTopology SimMixerBackend::Topology() const {
  std::lock_guard lock(m_mutex);
  return m_topology;
}

void SimMixerBackend::Fail(MixerFailure failure) {
  std::lock_guard lock(m_mutex);
  m_failures.push_back(failure);
}

void SimMixerBackend::ClearFailures() {
  std::lock_guard lock(m_mutex);
  m_failures.clear();
}

std::vector<MixerCall> SimMixerBackend::Calls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

std::size_t SimMixerBackend::CountCalls(MixerFunction function, std::optional<DWORD> query) const {
  std::lock_guard lock(m_mutex);
  return static_cast<std::size_t>(std::count_if(m_calls.begin(), m_calls.end(), [&](const MixerCall& call) {
    // Only the low four bits are compared: flags 0x80000003 match a query of 3.
    return call.function == function && (!query || (call.flags & 0xF) == *query);
  }));
}

void SimMixerBackend::ClearCalls() {
  std::lock_guard lock(m_mutex);
  m_calls.clear();
}

UINT SimMixerBackend::DeviceCount() {
  std::lock_guard lock(m_mutex);
  return m_deviceCount;
}

MMRESULT SimMixerBackend::Open(UINT deviceId, std::unique_ptr<MixerDevice>& device) {
  // DeviceCount takes and releases m_mutex itself, so Open must not hold it here.
  if (deviceId >= DeviceCount()) return MMSYSERR_BADDEVICEID;
  device = std::make_unique<Device>(*this);
  return MMSYSERR_NOERROR;
}

MMRESULT SimMixerBackend::BeforeCall(const MixerCall& call) {
  std::lock_guard lock(m_mutex);
  // Logged before the rules are tried, so calls made to fail are in the log too.
  m_calls.push_back(call);
  // The first matching rule in the order of the Fail calls decides. Rules aren't used up; they
  // last until ClearFailures.
  for (const MixerFailure& failure : m_failures)
    if (failure.function == call.function && (!failure.query || (call.flags & 0xF) == *failure.query) &&
        (!failure.subject || call.subject == *failure.subject))
      return failure.result;
  return MMSYSERR_NOERROR;
}

MixerSourceLineState SimSourceLine(DWORD lineId, DWORD componentType, std::string name, DWORD volume, DWORD channels) {
  MixerSourceLineState line;
  line.lineId = lineId;
  line.componentType = componentType;
  // Copied before the next line moves `name` away.
  line.shortName = name;
  line.name = std::move(name);
  line.volume.assign(channels, volume);
  return line;
}

MixerTopology SimWaveInMixer(std::vector<MixerSourceLineState> sources, MixerSelectorType selector) {
  MixerDestinationState destination;
  destination.lineId = 0xFFFF0000;
  destination.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  destination.shortName = "Recording";
  destination.name = "Recording Control";
  destination.selector = selector;
  // Sized from `sources` before it is moved into the destination below.
  destination.selected.assign(sources.size(), false);
  if (!sources.empty()) destination.selected[0] = true;
  destination.sources = std::move(sources);
  MixerTopology topology;
  topology.productName = "Scripted Mixer";
  topology.destinations.push_back(std::move(destination));
  return topology;
}
