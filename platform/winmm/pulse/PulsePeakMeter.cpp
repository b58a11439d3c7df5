// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulsePeakMeter.h"

#include <algorithm>
#include <cmath>

#include "platform/winmm/WaveInStreamName.h"
#include "platform/winmm/pulse/PulseTrace.h"

namespace {

constexpr unsigned kPeaksPerFragment = 2;

}  // namespace

MMRESULT PulsePeakMeter::Open(std::shared_ptr<PulseConnection> connection, const std::string& source, bool keep,
                              OnPeak onPeak, PulseConnection::Clock::time_point deadline,
                              std::unique_ptr<WaveInPeakMeter>& meter) {
  std::unique_ptr<PulsePeakMeter> opened(new PulsePeakMeter(std::move(connection), std::move(onPeak)));
  PulseConnection& pulse = *opened->m_connection;
  pa_sample_spec spec;
  spec.format = PA_SAMPLE_FLOAT32NE;
  spec.rate = kPeaksPerSecond;
  spec.channels = 1;

  PulseConnection::Lock lock(pulse);
  if (!pulse.IsReadyLocked(lock)) return MMSYSERR_NODRIVER;
  const std::string name = WaveInStreamName::ForNewStream();
  std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> properties(pa_proplist_new(), &pa_proplist_free);
  // A stereo source's peak as pulseaudio mixes it down, (L + R) / 2, on
  // PipeWire too (see PulseWaveInStream.cpp).
  pa_proplist_sets(properties.get(), "channelmix.normalize", "true");
  opened->m_stream.reset(
      pa_stream_new_with_proplist(pulse.ContextLocked(lock), name.c_str(), &spec, nullptr, properties.get()));
  if (!opened->m_stream) {
    TracePulseFailure("pa_stream_new_with_proplist", pulse.ContextLocked(lock));
    return MMSYSERR_NOMEM;
  }
  pa_stream* raw = opened->m_stream.get();
  pa_stream_set_state_callback(raw, &PulsePeakMeter::OnState, opened.get());
  pa_stream_set_read_callback(raw, &PulsePeakMeter::OnRead, opened.get());

  // Two peaks to a fragment: the server measures 25 a second, as the
  // desktop's volume controls ask, and sends them two at a time, so the
  // meter wakes the program 12.5 times a second with the larger of each pair.
  pa_buffer_attr attributes;
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = static_cast<uint32_t>(-1);
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = static_cast<uint32_t>(-1);
  attributes.fragsize = kPeaksPerFragment * sizeof(float);
  int flags = PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND;
  if (keep) flags |= PA_STREAM_DONT_MOVE;
  if (pa_stream_connect_record(raw, source.empty() ? nullptr : source.c_str(), &attributes,
                               static_cast<pa_stream_flags_t>(flags)) < 0) {
    TracePulseFailure("pa_stream_connect_record", pulse.ContextLocked(lock));
    return pa_context_errno(pulse.ContextLocked(lock)) == PA_ERR_NOENTITY ? MMSYSERR_BADDEVICEID : MMSYSERR_ALLOCATED;
  }
  auto settled = [raw] {
    const pa_stream_state_t state = pa_stream_get_state(raw);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  };
  if (!pulse.WaitLocked(lock, settled, deadline)) TracePulseFailure("pa_stream_connect_record", PA_ERR_TIMEOUT);
  if (pa_stream_get_state(raw) != PA_STREAM_READY) {
    if (!pulse.IsReadyLocked(lock)) return MMSYSERR_NODRIVER;
    if (pa_context_errno(pulse.ContextLocked(lock)) == PA_ERR_NOENTITY) return MMSYSERR_BADDEVICEID;
    return MMSYSERR_ALLOCATED;
  }
  meter = std::move(opened);
  return MMSYSERR_NOERROR;
}

PulsePeakMeter::~PulsePeakMeter() {
  {
    PulseConnection::Lock lock(*m_connection);
    m_stream.reset();
  }
  m_connection.reset();
}

void PulsePeakMeter::OnRead(pa_stream* stream, std::size_t, void* self) {
  auto* meter = static_cast<PulsePeakMeter*>(self);
  for (;;) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0) {
      TracePulseFailure("pa_stream_peek", pa_stream_get_context(stream));
      return;
    }
    if (bytes == 0) return;
    // A hole holds no peak.
    if (data != nullptr) {
      const auto* peaks = static_cast<const float*>(data);
      float peak = 0;
      for (std::size_t k = 0; k < bytes / sizeof(float); ++k) peak = std::max(peak, std::fabs(peaks[k]));
      meter->m_onPeak(std::min(peak, 1.0f));
    }
    if (pa_stream_drop(stream) < 0) TracePulseFailure("pa_stream_drop", pa_stream_get_context(stream));
  }
}

void PulsePeakMeter::OnState(pa_stream* stream, void* self) {
  auto* meter = static_cast<PulsePeakMeter*>(self);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
    TracePulseFailure("the peak stream", pa_stream_get_context(stream));
  meter->m_connection->Signal();
}
