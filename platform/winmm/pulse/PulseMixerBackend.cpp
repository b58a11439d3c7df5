// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseMixerBackend.h"

#include "platform/winmm/pulse/PulseConnection.h"
#include "platform/winmm/pulse/PulseMixerTopology.h"
#include "platform/winmm/pulse/PulseTrace.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string TextOf(const char* text) { return text != nullptr ? text : ""; }

struct ServerState {
  PulseServerReading* reading;
  bool done = false;
  bool failed = false;
};

struct SourcesState {
  const char* call;  // the query, for the trace
  std::vector<PulseSourceReading> sources{};
  bool done = false;
  bool failed = false;
};

// What a change the server carries out reports back.
struct ChangeState {
  const char* call;  // the change, for the trace
  bool succeeded = false;
};

void OnServerInfo(pa_context* context, const pa_server_info* info, void* userdata) {
  auto* state = static_cast<ServerState*>(userdata);
  if (info == nullptr) {
    TracePulseFailure("pa_context_get_server_info", context);
    state->failed = true;
  } else {
    state->reading->serverName = TextOf(info->server_name);
    state->reading->defaultSinkName = TextOf(info->default_sink_name);
    state->reading->defaultSourceName = TextOf(info->default_source_name);
  }
  state->done = true;
}

void OnSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* userdata) {
  auto* state = static_cast<SourcesState*>(userdata);
  if (eol != 0) {
    if (eol < 0) {
      TracePulseFailure(state->call, context);
      state->failed = true;
    }
    state->done = true;
    return;
  }
  PulseSourceReading source;
  source.index = info->index;
  source.name = TextOf(info->name);
  source.description = TextOf(info->description);
  source.formFactor = TextOf(pa_proplist_gets(info->proplist, PA_PROP_DEVICE_FORM_FACTOR));
  source.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
  source.monitorOfSinkName = TextOf(info->monitor_of_sink_name);
  source.volume.assign(info->volume.values, info->volume.values + info->volume.channels);
  for (std::uint32_t p = 0; p < info->n_ports; ++p) {
    const pa_source_port_info* port = info->ports[p];
    source.ports.push_back({TextOf(port->name), TextOf(port->description), static_cast<int>(port->type),
                            port->available == PA_PORT_AVAILABLE_NO});
  }
  if (info->active_port != nullptr) source.activePort = TextOf(info->active_port->name);
  state->sources.push_back(std::move(source));
}

void OnChanged(pa_context* context, int success, void* userdata) {
  auto* state = static_cast<ChangeState*>(userdata);
  state->succeeded = success != 0;
  if (!state->succeeded) TracePulseFailure(state->call, context);
}

// How long a reading of the server stands in for the server. A change that
// another program makes is reported by the server (below) and read again on
// the next call; a report still on its way when a call comes is met by that
// call's own question to the server, which the server answers only after the
// reports it sent before. So a call asks the server unless the last question
// is younger than this: no other program can change the server, and be known
// to have done so, in less time, while the burst of calls in which a routine
// walks the lines (tens of calls, a few microseconds each once answered from
// memory) no longer waits for the server each time.
constexpr auto kReadingFreshFor = std::chrono::milliseconds(1);

// Keeps its reading of the server between calls. The source list, the costly
// part (the server asks each source for its latency), is read again once the
// server has reported a change to a source or to itself, or this device has
// chosen a recording source. Volumes are what programs change most, and the
// server may report such a change only after it has answered later requests,
// so a call that reads a volume asks for that one source afresh, together
// with the server information when that is due, in the same round trip. The
// MUX is the process's choice of source (RecordingSourceChoice.h); without one it
// shows the default source, so a call that reads it then asks for the server
// information, which names that.
class PulseMixerDevice : public MixerDevice {
 public:
  explicit PulseMixerDevice(std::unique_ptr<PulseConnection> connection) { Adopt(std::move(connection)); }

  void ReportChanges(MixerChangeSink& sink) override {
    if (!m_connection) {
      m_changes = &sink;
      return;
    }
    PulseConnection::Lock lock(*m_connection);
    m_changes = &sink;
  }

  MMRESULT Read(MixerTopology& topology, std::optional<DWORD> valueControl) override {
    if (!EnsureConnected()) return MMSYSERR_NODRIVER;
    {
      PulseConnection::Lock lock(*m_connection);
      pa_context* context = m_connection->ContextLocked(lock);
      PulseServerReading reading;
      const auto asked = PulseConnection::Clock::now();
      const auto deadline = asked + PulseConnection::kDefaultTimeout;
      const std::optional<RecordingSourceChoice> choice = CurrentRecordingSourceChoice();
      const bool readsMux = valueControl == PulseDestinationLineId() && !choice;
      const bool askServer = m_changed || readsMux || !m_askedAt || asked - *m_askedAt >= kReadingFreshFor;
      PulseServerReading server;
      ServerState serverState{&server};
      pa_operation* serverOperation =
          askServer ? pa_context_get_server_info(context, &OnServerInfo, &serverState) : nullptr;
      SourcesState fresh{"pa_context_get_source_info_by_index"};
      pa_operation* sourceOperation = nullptr;
      const auto target = valueControl ? m_targets.find(*valueControl) : m_targets.end();
      if (!m_changed && target != m_targets.end()) {
        sourceOperation =
            pa_context_get_source_info_by_index(context, target->second.sourceIndex, &OnSourceInfo, &fresh);
        // Not asked after all: the kept reading of the source stands.
        if (sourceOperation == nullptr) TracePulseFailure(fresh.call, context);
      }
      if (askServer) {
        const bool serverRan = m_connection->RunLocked(lock, "pa_context_get_server_info", serverOperation, deadline);
        if (!serverRan || !serverState.done || serverState.failed) {
          if (sourceOperation != nullptr) m_connection->RunLocked(lock, fresh.call, sourceOperation, deadline);
          return MMSYSERR_ERROR;
        }
        m_server = std::move(server);
        m_askedAt = asked;
      }
      const bool sourceRan =
          sourceOperation == nullptr || m_connection->RunLocked(lock, fresh.call, sourceOperation, deadline);
      if (sourceOperation != nullptr && !(sourceRan && fresh.done && !fresh.failed && Replace(fresh.sources)))
        m_changed = true;  // the source is gone or changed beyond its volume: list again

      if (m_changed) {
        // A change reported from here on makes the next call read again.
        m_changed = false;
        SourcesState sources{"pa_context_get_source_info_list"};
        if (!m_connection->RunLocked(lock, sources.call,
                                     pa_context_get_source_info_list(context, &OnSourceInfo, &sources), deadline) ||
            !sources.done || sources.failed) {
          m_changed = true;
          return MMSYSERR_ERROR;
        }
        m_sources = std::move(sources.sources);
      }
      reading = m_server;
      reading.sources = m_sources;
      topology = BuildPulseMixerTopology(reading, m_targets, choice);
    }
    return MMSYSERR_NOERROR;
  }

  MMRESULT SetVolume(const MixerSourceLineState& line, const std::vector<DWORD>& volume) override {
    auto target = m_targets.find(line.lineId);
    if (target == m_targets.end() || volume.empty() || volume.size() > PA_CHANNELS_MAX) return MIXERR_INVALLINE;
    pa_cvolume levels;
    pa_cvolume_init(&levels);
    levels.channels = static_cast<std::uint8_t>(volume.size());
    for (std::size_t c = 0; c < volume.size(); ++c) levels.values[c] = PulseVolumeOfMixer(volume[c]);
    ChangeState changed{"pa_context_set_source_volume_by_name"};
    const std::string name = target->second.sourceName;
    const bool ran = m_connection->Run(changed.call, [&](pa_context* context) {
      return pa_context_set_source_volume_by_name(context, name.c_str(), &levels, &OnChanged, &changed);
    });
    return ran && changed.succeeded ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }

  // The choice is the process's own: the server's default source stays as
  // the user has it. Only a port, which belongs to the source and not to a
  // stream, is made the source's active one on the server, and only when it
  // is not already.
  MMRESULT SetSelection(const MixerDestinationState& destination, const std::vector<bool>& selected) override {
    const MixerSourceLineState* chosen = nullptr;
    for (std::size_t k = 0; k < selected.size() && k < destination.sources.size(); ++k)
      if (selected[k]) chosen = &destination.sources[k];
    if (chosen == nullptr) {
      SetRecordingSourceChoice(std::nullopt);
      ReportSelectionChanged();
      return MMSYSERR_NOERROR;
    }
    auto target = m_targets.find(chosen->lineId);
    if (target == m_targets.end()) return MIXERR_INVALLINE;
    const PulseLineTarget line = target->second;
    if (!line.portName.empty() && line.portName != ActivePortOf(line.sourceIndex)) {
      ChangeState portSet{"pa_context_set_source_port_by_name"};
      const bool ran = m_connection->Run(portSet.call, [&](pa_context* context) {
        return pa_context_set_source_port_by_name(context, line.sourceName.c_str(), line.portName.c_str(), &OnChanged,
                                                  &portSet);
      });
      // The server reports the new active port a little after it has
      // answered, so the next call must not wait for that report.
      PulseConnection::Lock lock(*m_connection);
      m_changed = true;
      if (!(ran && portSet.succeeded)) return MMSYSERR_ERROR;
    }
    SetRecordingSourceChoice(RecordingSourceChoice{line.sourceName, line.portName});
    ReportSelectionChanged();
    return MMSYSERR_NOERROR;
  }

 private:
  // The active port of source `index` in the kept reading; empty when unknown.
  std::string ActivePortOf(std::uint32_t index) {
    PulseConnection::Lock lock(*m_connection);
    for (const PulseSourceReading& source : m_sources)
      if (source.index == index) return source.activePort;
    return {};
  }

  // No server reports a choice of the process's own: this device does.
  void ReportSelectionChanged() {
    PulseConnection::Lock lock(*m_connection);
    if (m_changes != nullptr) m_changes->Changed(MM_MIXM_CONTROL_CHANGE, PulseDestinationLineId());
  }

  // Puts a fresh reading of one source in place of the kept one; false when
  // the list has no such source or the lines it gives would differ.
  bool Replace(std::vector<PulseSourceReading>& fresh) {
    if (fresh.size() != 1) return false;
    for (PulseSourceReading& kept : m_sources)
      if (kept.index == fresh[0].index) {
        if (kept.name != fresh[0].name || kept.ports.size() != fresh[0].ports.size()) return false;
        kept = std::move(fresh[0]);
        return true;
      }
    return false;
  }

  static void OnChange(pa_context*, pa_subscription_event_type_t event, std::uint32_t index, void* self) {
    auto* device = static_cast<PulseMixerDevice*>(self);
    device->m_changed = true;
    if (device->m_changes != nullptr) device->ReportLocked(event, index);
  }

  // A source's change may be its volume, so each of its lines' VOLUME
  // controls is reported; a source that comes or goes changes the lines; a
  // change of the server's may be its default source, which the MUX shows.
  void ReportLocked(pa_subscription_event_type_t event, std::uint32_t index) {
    const unsigned facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
      m_changes->Changed(MM_MIXM_CONTROL_CHANGE, PulseDestinationLineId());
    } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind != PA_SUBSCRIPTION_EVENT_CHANGE) {
      m_changes->Changed(MM_MIXM_LINE_CHANGE, PulseDestinationLineId());
    } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
      for (const PulseSourceReading& source : m_sources)
        if (source.index == index)
          for (std::uint32_t id : PulseLineIdsOf(source)) m_changes->Changed(MM_MIXM_CONTROL_CHANGE, id);
    }
  }

  // Takes a fresh connection over and asks it for change reports. Without
  // them the kept source list could go stale, so a connection that does not
  // take the subscription is let go, to be tried again on the next call.
  bool Adopt(std::unique_ptr<PulseConnection> connection) {
    m_connection = std::move(connection);
    bool subscribed = false;
    {
      PulseConnection::Lock lock(*m_connection);
      m_changed = true;
      m_askedAt.reset();
      pa_context* context = m_connection->ContextLocked(lock);
      pa_context_set_subscribe_callback(context, &PulseMixerDevice::OnChange, this);
      const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
      // A refusal is traced; as before, the subscription counts once the
      // server has answered at all.
      ChangeState subscription{"pa_context_subscribe"};
      subscribed = m_connection->RunLocked(lock, subscription.call,
                                           pa_context_subscribe(context, mask, &OnChanged, &subscription));
    }
    if (!subscribed) m_connection.reset();
    return subscribed;
  }

  // A server that restarted is reached again; one that is gone fails the call.
  bool EnsureConnected() {
    if (m_connection) {
      PulseConnection::Lock lock(*m_connection);
      if (m_connection->IsReadyLocked(lock)) return true;
    }
    std::unique_ptr<PulseConnection> fresh = PulseConnection::Connect();
    return fresh && Adopt(std::move(fresh));
  }

  // Written by the loop thread under the connection's lock.
  bool m_changed = true;
  // The server information last read, and when it was asked for; nothing
  // before the first question on this connection.
  PulseServerReading m_server;
  std::optional<PulseConnection::Clock::time_point> m_askedAt;
  // Set once, under the connection's lock; read by the loop thread.
  MixerChangeSink* m_changes = nullptr;
  std::vector<PulseSourceReading> m_sources;
  // Where each line of the last reading leads; sets use the reading of
  // their own call.
  std::map<std::uint32_t, PulseLineTarget> m_targets;
  // Last, so that it goes first: no change report arrives after it.
  std::unique_ptr<PulseConnection> m_connection;
};

}  // namespace

UINT PulseMixerBackend::DeviceCount() { return PulseConnection::Connect() ? 1 : 0; }

MMRESULT PulseMixerBackend::Open(UINT deviceId, std::unique_ptr<MixerDevice>& device) {
  if (deviceId != 0) return MMSYSERR_BADDEVICEID;
  std::unique_ptr<PulseConnection> connection = PulseConnection::Connect();
  if (!connection) return MMSYSERR_BADDEVICEID;
  device = std::make_unique<PulseMixerDevice>(std::move(connection));
  return MMSYSERR_NOERROR;
}
