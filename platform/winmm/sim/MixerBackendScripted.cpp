/*
 * Plays a mixer that exists only in memory. All open devices read and change one topology, guarded
 * by mutex_, so a volume set through one device shows up in the next Read of another. Beside it
 * the backend keeps a list of calls and a list of failures, which meet in BeforeCall: it records
 * the call and answers with the failure set for it, if there is one. The device methods themselves
 * use neither list. The functions at the end build topologies to start from.
 */
#include "platform/winmm/sim/MixerBackendScripted.h"

#include <algorithm>
#include <memory>
#include <utility>

class MixerBackendScripted::Device : public MixerDevice {
 public:
  explicit Device(MixerBackendScripted& backend) : backend_(backend) {}

  // Copies the whole topology whatever the optional argument says. Topology takes the lock itself,
  // so it must not be held here.
  MMRESULT Read(MixerTopology& topology, std::optional<DWORD>) override {
    topology = backend_.Topology();
    return MMSYSERR_NOERROR;
  }

  // The line is looked up by id, since the caller's copy may be older than the last SetTopology; a
  // line gone since then gives MIXERR_INVALLINE.
  MMRESULT SetVolume(const MixerSourceLineState& line, const std::vector<DWORD>& volume) override {
    std::lock_guard lock(backend_.mutex_);
    for (MixerDestinationState& destination : backend_.topology_.destinations)
      for (MixerSourceLineState& source : destination.sources)
        if (source.lineId == line.lineId) {
          source.volume = volume;
          return MMSYSERR_NOERROR;
        }
    return MIXERR_INVALLINE;
  }

  MMRESULT SetSelection(const MixerDestinationState& destination, const std::vector<bool>& selected) override {
    std::lock_guard lock(backend_.mutex_);
    for (MixerDestinationState& own : backend_.topology_.destinations)
      if (own.lineId == destination.lineId) {
        own.selected = selected;
        return MMSYSERR_NOERROR;
      }
    return MIXERR_INVALCONTROL;
  }

 private:
  // The backend outlives its devices: an open handle holds both.
  MixerBackendScripted& backend_;
};

MixerBackendScripted::MixerBackendScripted(MixerTopology topology) : topology_(std::move(topology)) {}

// Counts for later calls of Open only: devices already open go on working, even at a count of 0.
void MixerBackendScripted::SetDeviceCount(UINT count) {
  std::lock_guard lock(mutex_);
  deviceCount_ = count;
}

void MixerBackendScripted::SetTopology(MixerTopology topology) {
  std::lock_guard lock(mutex_);
  topology_ = std::move(topology);
}

MixerTopology MixerBackendScripted::Topology() const {
  std::lock_guard lock(mutex_);
  return topology_;
}

void MixerBackendScripted::Fail(MixerFailure failure) {
  std::lock_guard lock(mutex_);
  failures_.push_back(failure);
}

void MixerBackendScripted::ClearFailures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

std::vector<MixerCall> MixerBackendScripted::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t MixerBackendScripted::CountCalls(MixerFunction function, std::optional<DWORD> query) const {
  std::lock_guard lock(mutex_);
  // The query is compared with the low four bits of the flags, so 0x80000003 counts for query 3;
  // without a query the flags do not matter.
  return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const MixerCall& call) {
    return call.function == function && (!query || (call.flags & 0xF) == *query);
  }));
}

void MixerBackendScripted::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

UINT MixerBackendScripted::DeviceCount() {
  std::lock_guard lock(mutex_);
  return deviceCount_;
}

MMRESULT MixerBackendScripted::Open(UINT deviceId, std::unique_ptr<MixerDevice>& device) {
  if (deviceId >= DeviceCount()) return MMSYSERR_BADDEVICEID;
  device = std::make_unique<Device>(*this);
  return MMSYSERR_NOERROR;
}

// The call is recorded before the failures are searched, so one made to fail is counted too. The
// first match in the order of Fail wins and stays in force until ClearFailures; a failure without
// query or subject matches any.
MMRESULT MixerBackendScripted::BeforeCall(const MixerCall& call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
  for (const MixerFailure& failure : failures_)
    if (failure.function == call.function && (!failure.query || (call.flags & 0xF) == *failure.query) &&
        (!failure.subject || call.subject == *failure.subject))
      return failure.result;
  return MMSYSERR_NOERROR;
}

MixerSourceLineState ScriptedSourceLine(DWORD lineId, DWORD componentType, std::string name, DWORD volume,
                                        DWORD channels) {
  MixerSourceLineState line;
  line.lineId = lineId;
  line.componentType = componentType;
  // Copied first, because name is moved from on the next line.
  line.shortName = name;
  line.name = std::move(name);
  line.volume.assign(channels, volume);
  return line;
}

MixerTopology ScriptedWaveInMixer(std::vector<MixerSourceLineState> sources, MixerSelectorType selector) {
  MixerDestinationState destination;
  destination.lineId = 0xFFFF0000;
  destination.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  destination.shortName = "Recording";
  destination.name = "Recording Control";
  destination.selector = selector;
  // Sized while sources still holds its lines, before the move below. The first source starts
  // selected: three sources give true, false, false.
  destination.selected.assign(sources.size(), false);
  if (!sources.empty()) destination.selected[0] = true;
  destination.sources = std::move(sources);
  MixerTopology topology;
  topology.productName = "Scripted Mixer";
  topology.destinations.push_back(std::move(destination));
  return topology;
}
