// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulsePeakMeter.h"

#include <algorithm>
#include <cmath>

#include "platform/winmm/pulse/PulseRecordStream.h"
#include "platform/winmm/pulse/PulseTrace.h"

MMRESULT PulsePeakMeter::Open(std::shared_ptr<PulseConnection> connection, const std::string& source, bool keep,
                              OnPeak onPeak, PulseConnection::Clock::time_point deadline,
                              std::unique_ptr<WaveInPeakMeter>& meter) {
  std::unique_ptr<PulsePeakMeter> opened(new PulsePeakMeter(std::move(connection), std::move(onPeak)));
  PulseConnection& pulse = *opened->m_connection;
  pa_sample_spec spec;
  spec.format = PA_SAMPLE_FLOAT32NE;
  spec.rate = kPeaksPerSecond;
  spec.channels = 1;

  // A stereo source's peak as pulseaudio mixes it down, (L + R) / 2, on
  // PipeWire too.
  PulseConnection::Lock lock(pulse);
  if (const MMRESULT made = PulseRecordStream::Make(pulse, lock, spec, nullptr, nullptr, opened->m_stream);
      made != MMSYSERR_NOERROR)
    return made;
  pa_stream* raw = opened->m_stream.get();
  pa_stream_set_state_callback(raw, &PulsePeakMeter::OnState, opened.get());
  pa_stream_set_read_callback(raw, &PulsePeakMeter::OnRead, opened.get());

  // A peak to a fragment, as the desktop's volume controls ask: the server
  // measures 25 a second and sends each as it is measured, whatever the
  // fragment (a larger one only caps what one message holds), so the meter
  // wakes the program 25 times a second.
  const pa_buffer_attr attributes = PulseRecordStream::RecordBuffer(static_cast<uint32_t>(-1), sizeof(float));
  const int flags = PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND;
  if (const MMRESULT connected =
          PulseRecordStream::Connect(pulse, lock, raw, source, keep, attributes, flags, deadline);
      connected != MMSYSERR_NOERROR)
    return connected;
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
