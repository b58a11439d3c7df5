// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseRecordStream.h"

#include "platform/winmm/WaveInStreamName.h"
#include "platform/winmm/pulse/PulseTrace.h"

#include <memory>

namespace PulseRecordStream {

MMRESULT Make(PulseConnection& pulse, PulseConnection::Lock& lock, const pa_sample_spec& spec,
              const pa_channel_map* map, const char* role, PaStreamPtr& stream) {
  if (!pulse.IsReadyLocked(lock)) return MMSYSERR_NODRIVER;
  const std::string name = WaveInStreamName::ForNewStream();
  std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> properties(pa_proplist_new(), &pa_proplist_free);
  if (role != nullptr) pa_proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, role);
  // PipeWire mixes stereo down to mono as (L + R) / sqrt 2, 3 dB louder than
  // pulseaudio's (L + R) / 2, so a loud stereo source would clip in a mono
  // recording (and read 3 dB high on a meter); normalized, it mixes as
  // pulseaudio does. pulseaudio ignores the property.
  pa_proplist_sets(properties.get(), "channelmix.normalize", "true");
  stream.reset(pa_stream_new_with_proplist(pulse.ContextLocked(lock), name.c_str(), &spec, map, properties.get()));
  if (!stream) {
    TracePulseFailure("pa_stream_new_with_proplist", pulse.ContextLocked(lock));
    return MMSYSERR_NOMEM;
  }
  return MMSYSERR_NOERROR;
}

pa_buffer_attr RecordBuffer(uint32_t maxlength, uint32_t fragsize) {
  pa_buffer_attr attributes;
  attributes.maxlength = maxlength;
  attributes.tlength = static_cast<uint32_t>(-1);
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = static_cast<uint32_t>(-1);
  attributes.fragsize = fragsize;
  return attributes;
}

MMRESULT Connect(PulseConnection& pulse, PulseConnection::Lock& lock, pa_stream* stream, const std::string& source,
                 bool keep, const pa_buffer_attr& attributes, int flags, PulseConnection::Clock::time_point deadline) {
  if (keep) flags |= PA_STREAM_DONT_MOVE;
  if (pa_stream_connect_record(stream, source.empty() ? nullptr : source.c_str(), &attributes,
                               static_cast<pa_stream_flags_t>(flags)) < 0) {
    TracePulseFailure("pa_stream_connect_record", pulse.ContextLocked(lock));
    return pa_context_errno(pulse.ContextLocked(lock)) == PA_ERR_NOENTITY ? MMSYSERR_BADDEVICEID : MMSYSERR_ALLOCATED;
  }
  auto settled = [stream] {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  };
  if (!pulse.WaitLocked(lock, settled, deadline)) TracePulseFailure("pa_stream_connect_record", PA_ERR_TIMEOUT);
  if (pa_stream_get_state(stream) != PA_STREAM_READY) {
    // The failed state has already been logged by the state callback.
    if (!pulse.IsReadyLocked(lock)) return MMSYSERR_NODRIVER;
    // The source went away between the listing and the connection.
    if (pa_context_errno(pulse.ContextLocked(lock)) == PA_ERR_NOENTITY) return MMSYSERR_BADDEVICEID;
    return MMSYSERR_ALLOCATED;
  }
  return MMSYSERR_NOERROR;
}

}  // namespace PulseRecordStream
