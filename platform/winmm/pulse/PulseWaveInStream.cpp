// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/pulse/PulseWaveInStream.h"

#include "platform/winmm/pulse/PulseRecordStream.h"
#include "platform/winmm/pulse/PulseTrace.h"

#include <algorithm>
#include <vector>

namespace {

constexpr pa_usec_t kFragmentTime = 20 * PA_USEC_PER_MSEC;
// The server's own largest queue (4 MiB on pulseaudio), as parecord asks.
constexpr uint32_t kServerLargest = static_cast<uint32_t>(-1);
// Taken bytes are moved out of the backlog's front once they are this many
// and more than what is left, so that a long backlog is not moved for each
// buffer it fills.
constexpr std::size_t kBacklogCompaction = 64 * 1024;
// One capture buffer of the recorder: fragments larger than this would make
// a buffer wait for the next one.
constexpr uint32_t kLargestFragment = 4096;
// Unsigned 8-bit silence is the middle value.
constexpr BYTE kUnsignedSilence = 0x80;

}  // namespace

PulseWaveInStream::PulseWaveInStream(std::shared_ptr<PulseConnection> connection, const WAVEFORMATEX& format,
                                     WaveInSink& sink)
    : m_connection(std::move(connection)),
      m_sink(sink),
      m_silence(format.wBitsPerSample == 8 ? kUnsignedSilence : 0),
      m_backlogLimit(std::size_t{format.nAvgBytesPerSec} * kLongestBacklogSeconds) {}

MMRESULT PulseWaveInStream::Open(std::shared_ptr<PulseConnection> connection, const std::string& source, bool keep,
                                 const WAVEFORMATEX& format, WaveInSink& sink,
                                 PulseConnection::Clock::time_point deadline, std::unique_ptr<WaveInStream>& stream) {
  std::unique_ptr<PulseWaveInStream> opened(new PulseWaveInStream(std::move(connection), format, sink));
  PulseConnection& pulse = *opened->m_connection;

  pa_sample_spec spec;
  spec.format = format.wBitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  spec.rate = format.nSamplesPerSec;
  spec.channels = static_cast<uint8_t>(format.nChannels);
  pa_channel_map map;
  if (format.nChannels == 1)
    pa_channel_map_init_mono(&map);
  else
    pa_channel_map_init_stereo(&map);

  PulseConnection::Lock lock(pulse);
  if (const MMRESULT made = PulseRecordStream::Make(pulse, lock, spec, &map, "production", opened->m_stream);
      made != MMSYSERR_NOERROR)
    return made;
  pa_stream* raw = opened->m_stream.get();
  pa_stream_set_state_callback(raw, &PulseWaveInStream::OnState, opened.get());
  pa_stream_set_read_callback(raw, &PulseWaveInStream::OnRead, opened.get());

  const pa_buffer_attr attributes = PulseRecordStream::RecordBuffer(
      kServerLargest, std::min<uint32_t>(static_cast<uint32_t>(pa_usec_to_bytes(kFragmentTime, &spec)),
                                         kLargestFragment - kLargestFragment % format.nBlockAlign));
  const int flags = PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY;
  if (const MMRESULT connected =
          PulseRecordStream::Connect(pulse, lock, raw, source, keep, attributes, flags, deadline);
      connected != MMSYSERR_NOERROR)
    return connected;
  stream = std::move(opened);
  return MMSYSERR_NOERROR;
}

PulseWaveInStream::~PulseWaveInStream() {
  {
    PulseConnection::Lock lock(*m_connection);
    m_stream.reset();
  }
  m_connection.reset();
}

MMRESULT PulseWaveInStream::Start() {
  PulseConnection::Lock lock(*m_connection);
  if (m_failed) return MMSYSERR_NODRIVER;
  m_started = true;
  DrainLocked(Drain::Deliver);
  MMRESULT result = CorkLocked(lock, Cork::Off);
  if (result != MMSYSERR_NOERROR) m_started = false;
  return result;
}

MMRESULT PulseWaveInStream::Stop() {
  PulseConnection::Lock lock(*m_connection);
  if (m_failed || !m_started) return MMSYSERR_NOERROR;
  // Whatever the server sent before it acknowledged the cork was captured
  // before the stop, so it still goes into the buffers.
  MMRESULT result = CorkLocked(lock, Cork::On);
  DrainLocked(Drain::Deliver);
  m_started = false;
  return result;
}

MMRESULT PulseWaveInStream::Flush() {
  PulseConnection::Lock lock(*m_connection);
  if (m_failed) return MMSYSERR_NOERROR;
  bool flushed = m_connection->RunLocked(lock, "pa_stream_flush", pa_stream_flush(m_stream.get(), nullptr, nullptr));
  DrainLocked(Drain::Discard);
  return flushed ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

void PulseWaveInStream::BufferQueued() {
  PulseConnection::Lock lock(*m_connection);
  if (m_started && !m_failed) DrainLocked(Drain::Deliver);
}

MMRESULT PulseWaveInStream::CorkLocked(PulseConnection::Lock& lock, Cork cork) {
  if (m_connection->RunLocked(lock, "pa_stream_cork",
                              pa_stream_cork(m_stream.get(), cork == Cork::On ? 1 : 0, nullptr, nullptr)))
    return MMSYSERR_NOERROR;
  return m_failed || !m_connection->IsReadyLocked(lock) ? MMSYSERR_NODRIVER : MMSYSERR_ERROR;
}

void PulseWaveInStream::DrainLocked(Drain drain) {
  if (drain == Drain::Discard) {
    m_backlog.clear();
    m_backlogStart = 0;
  } else {
    DeliverBacklogLocked();
  }
  pa_stream* stream = m_stream.get();
  if (pa_stream_get_state(stream) != PA_STREAM_READY) return;
  std::vector<BYTE> silence;
  for (;;) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0) {
      TracePulseFailure("pa_stream_peek", pa_stream_get_context(stream));
      return;
    }
    // No data and no hole: nothing is left to read.
    if (bytes == 0) return;
    if (drain == Drain::Deliver) {
      const BYTE* from = static_cast<const BYTE*>(data);
      if (from == nullptr) {
        // A hole: the server lost this much; silence keeps the timing.
        m_sink.Lost(bytes);
        silence.assign(bytes, m_silence);
        from = silence.data();
      }
      // Behind what waits, in the order of the sound.
      const std::size_t taken = m_backlogStart == m_backlog.size() ? m_sink.Deliver(from, bytes) : 0;
      KeepLocked(from + taken, bytes - taken);
    }
    if (pa_stream_drop(stream) < 0) TracePulseFailure("pa_stream_drop", pa_stream_get_context(stream));
  }
}

void PulseWaveInStream::DeliverBacklogLocked() {
  if (m_backlogStart == m_backlog.size()) return;
  m_backlogStart += m_sink.Deliver(m_backlog.data() + m_backlogStart, m_backlog.size() - m_backlogStart);
  const std::size_t left = m_backlog.size() - m_backlogStart;
  if (left == 0) {
    // A long backlog is rare: its memory goes back with it.
    if (m_backlog.capacity() > 4 * kBacklogCompaction)
      std::vector<BYTE>().swap(m_backlog);
    else
      m_backlog.clear();
    m_backlogStart = 0;
  } else if (m_backlogStart >= kBacklogCompaction && m_backlogStart > left) {
    m_backlog.erase(m_backlog.begin(), m_backlog.begin() + static_cast<std::ptrdiff_t>(m_backlogStart));
    m_backlogStart = 0;
  }
}

void PulseWaveInStream::KeepLocked(const BYTE* data, std::size_t bytes) {
  const std::size_t room = m_backlogLimit - std::min(m_backlogLimit, m_backlog.size() - m_backlogStart);
  const std::size_t kept = std::min(room, bytes);
  m_backlog.insert(m_backlog.end(), data, data + kept);
  if (kept < bytes) m_sink.Lost(bytes - kept);
}

void PulseWaveInStream::OnRead(pa_stream*, std::size_t, void* self) {
  auto* stream = static_cast<PulseWaveInStream*>(self);
  // While corked, what still arrives waits for Start (or Flush).
  if (stream->m_started) stream->DrainLocked(Drain::Deliver);
}

void PulseWaveInStream::OnState(pa_stream* raw, void* self) {
  auto* stream = static_cast<PulseWaveInStream*>(self);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(raw)) && !stream->m_failed) {
    TracePulseFailure("the record stream", pa_stream_get_context(raw));
    stream->m_failed = true;
    stream->m_started = false;
    stream->m_sink.Fail();
  }
  stream->m_connection->Signal();
}
