// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseWaveInBackend.h"

#include "platform/winmm/RecordingSourceChoice.h"
#include "platform/winmm/pulse/PulsePeakMeter.h"
#include "platform/winmm/pulse/PulseTrace.h"
#include "platform/winmm/pulse/PulseWaveInStream.h"

namespace {

// `others` takes every source the server lists, the default one included; ListSources puts them in
// device order afterwards.
struct SourceListing {
  std::string defaultSource;
  std::vector<std::string> others;
};

void OnServerInfo(pa_context* context, const pa_server_info* info, void* listing) {
  if (info == nullptr) TracePulseFailure("pa_context_get_server_info", context);
  // A server without a default source leaves `defaultSource` empty.
  if (info != nullptr && info->default_source_name != nullptr)
    static_cast<SourceListing*>(listing)->defaultSource = info->default_source_name;
}

void OnServerName(pa_context*, const pa_server_info* info, void* name) {
  if (info != nullptr && info->server_name != nullptr) *static_cast<std::string*>(name) = info->server_name;
}

void OnSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* listing) {
  // libpulse calls this once for each source with `eol` 0, then once more with a positive `eol` at
  // the end of the list, or a negative one on failure; `info` describes a source only while `eol`
  // is 0.
  if (eol < 0) TracePulseFailure("pa_context_get_source_info_list", context);
  if (eol == 0 && info != nullptr && info->name != nullptr)
    static_cast<SourceListing*>(listing)->others.push_back(info->name);
}

}  // namespace

bool PulseWaveInBackend::ListSources(PulseConnection& connection, PulseConnection::Clock::time_point deadline,
                                     std::vector<std::string>& sources) {
  SourceListing listing;
  bool answered = connection.Run(
      "pa_context_get_server_info",
      [&listing](pa_context* context) { return pa_context_get_server_info(context, &OnServerInfo, &listing); },
      deadline);
  // The second query is skipped when the first got no answer, and both count against the same
  // deadline.
  answered = answered && connection.Run(
                             "pa_context_get_source_info_list",
                             [&listing](pa_context* context) {
                               return pa_context_get_source_info_list(context, &OnSourceInfo, &listing);
                             },
                             deadline);
  // `sources` is still untouched here, so a failed listing leaves the caller's vector as it was.
  if (!answered) return false;
  const std::optional<RecordingSourceChoice> choice = CurrentRecordingSourceChoice();
  // The source that becomes device 0. With a, b and c listed and b first, the two passes below
  // give b, a, c; if no name matches, the first pass adds nothing and the order stays a, b, c.
  const std::string& first = choice ? choice->sourceName : listing.defaultSource;
  sources.clear();
  for (const std::string& name : listing.others)
    if (name == first) sources.push_back(name);
  // A default that names no source (none chosen yet), or a chosen source
  // that is gone, gives no device 0 of its own: the first source stands in
  // for it in the count.
  for (const std::string& name : listing.others)
    if (name != first) sources.push_back(name);
  return true;
}

// Turns a device id into a source name, empty for the default source. `target.keep` starts out
// true and is cleared just for the default source, so a source opened by name is not left for
// another.
MMRESULT PulseWaveInBackend::Resolve(UINT deviceId, PulseConnection& connection,
                                     PulseConnection::Clock::time_point deadline, Target& target) {
  std::vector<std::string> sources;
  if (!ListSources(connection, deadline, sources)) return MMSYSERR_NODRIVER;
  // Without a single source even WAVE_MAPPER is refused, before any choice is looked at.
  if (sources.empty()) return MMSYSERR_BADDEVICEID;
  if (deviceId == WAVE_MAPPER || deviceId == 0) {
    // The chosen name is not looked up in the listing: a source that has gone still resolves, and
    // connecting the stream to it is what fails.
    if (const std::optional<RecordingSourceChoice> choice = CurrentRecordingSourceChoice()) {
      // The process's own choice, and nothing else in its place.
      target.source = choice->sourceName;
    } else {
      // The server routes an unnamed stream to the default source as it
      // stands then, and moves it along when that changes. Named from the
      // listing instead, it could be the one before: a PipeWire client may
      // hear of a new default a moment after another did.
      target.source.clear();
      target.keep = false;
    }
  } else if (deviceId < sources.size()) {
    // With three sources, ids 1 and 2 arrive here and 3 is refused below.
    target.source = sources[deviceId];
  } else {
    return MMSYSERR_BADDEVICEID;
  }
  return MMSYSERR_NOERROR;
}

// m_mutex is held while connecting, so of two devices opened at once the second waits and can find
// the connection of the first.
std::shared_ptr<PulseConnection> PulseWaveInBackend::SharedConnection(PulseConnection::Clock::time_point deadline) {
  std::lock_guard lock(m_mutex);
  if (std::shared_ptr<PulseConnection> connection = m_shared.lock()) {
    // Declared after `connection`, the loop lock is released before that reference, which may be
    // the last one, is dropped.
    PulseConnection::Lock loop(*connection);
    if (connection->IsReadyLocked(loop)) return connection;
  }
  std::shared_ptr<PulseConnection> connection = PulseConnection::Connect(deadline);
  // Streams still on the old connection hold their own reference to it; this just stops new ones
  // from joining them.
  m_shared.reset();
  if (connection && !ServedByPipeWire(*connection, deadline)) m_shared = connection;
  return connection;
}

// Tells by the server's name; without an answer the name stays empty and the result is false.
bool PulseWaveInBackend::ServedByPipeWire(PulseConnection& connection, PulseConnection::Clock::time_point deadline) {
  std::string name;
  connection.Run(
      "pa_context_get_server_info",
      [&name](pa_context* context) { return pa_context_get_server_info(context, &OnServerName, &name); }, deadline);
  // "PulseAudio (on PipeWire 0.3.65)"
  return name.find("PipeWire") != std::string::npos;
}

// Connects for this one count and disconnects on return, leaving m_shared alone. No server, no
// answer and no sources all count as 0.
UINT PulseWaveInBackend::DeviceCount() {
  auto deadline = PulseConnection::Clock::now() + PulseConnection::kDefaultTimeout;
  std::unique_ptr<PulseConnection> connection = PulseConnection::Connect(deadline);
  if (!connection) return 0;
  std::vector<std::string> sources;
  if (!ListSources(*connection, deadline, sources)) return 0;
  return static_cast<UINT>(sources.size());
}

MMRESULT PulseWaveInBackend::Query(UINT deviceId, const WAVEFORMATEX&) {
  // The server converts any PCM format this layer accepts.
  auto deadline = PulseConnection::Clock::now() + PulseConnection::kDefaultTimeout;
  // A connection of its own, as in DeviceCount; no stream is opened, so success means that the id
  // resolves, not that the source will record.
  std::unique_ptr<PulseConnection> connection = PulseConnection::Connect(deadline);
  if (!connection) return MMSYSERR_NODRIVER;
  Target target;
  return Resolve(deviceId, *connection, deadline, target);
}

MMRESULT PulseWaveInBackend::PrepareOpening(UINT deviceId, Opening& opening) {
  // Set before connecting, so that the connection, the listing and the stream opened afterwards
  // share one timeout instead of each having its own.
  opening.deadline = PulseConnection::Clock::now() + PulseConnection::kDefaultTimeout;
  opening.connection = SharedConnection(opening.deadline);
  if (!opening.connection) return MMSYSERR_NODRIVER;
  return Resolve(deviceId, *opening.connection, opening.deadline, opening.target);
}

MMRESULT PulseWaveInBackend::Open(UINT deviceId, const WAVEFORMATEX& format, WaveInSink& sink,
                                  std::unique_ptr<WaveInStream>& stream) {
  Opening opening;
  if (const MMRESULT result = PrepareOpening(deviceId, opening); result != MMSYSERR_NOERROR) return result;
  // The stream takes over the reference. As m_shared is weak, the connection lives as long as the
  // devices open on it.
  return PulseWaveInStream::Open(std::move(opening.connection), opening.target.source, opening.target.keep, format,
                                 sink, opening.deadline, stream);
}

MMRESULT PulseWaveInBackend::OpenPeakMeter(UINT deviceId, WaveInPeakMeter::OnPeak onPeak,
                                           std::unique_ptr<WaveInPeakMeter>& meter) {
  Opening opening;
  if (const MMRESULT result = PrepareOpening(deviceId, opening); result != MMSYSERR_NOERROR) return result;
  // The id is resolved by the same rules as in Open, so a meter beside a recording listens to the
  // same source while the choice stands.
  return PulsePeakMeter::Open(std::move(opening.connection), opening.target.source, opening.target.keep,
                              std::move(onPeak), opening.deadline, meter);
}
