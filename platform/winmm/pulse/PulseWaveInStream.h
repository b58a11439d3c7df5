// One open wave-input device on PulseAudio: a record stream on a connection
// it shares with the other devices open at the time (see PulseWaveInBackend).
// Starts corked; Start uncorks, Stop corks.
//
// The stream asks for fragments of about 20 ms (never more than one 4096-byte
// buffer), so that a buffer returns about when it is full; the server's
// default fragment would hold seconds.
//
// What arrives while no buffer has room is not dropped: it waits in the
// stream (up to about two seconds, then the server drops the oldest) and
// fills the next buffers queued. Data that arrives after Stop stays with the
// stream until Start, or until Flush drops it.
//
// Threads: the sink is called on the connection's loop thread, and on the
// caller's thread inside Start, Stop and BufferQueued, which hand over what
// is waiting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/winmm/WaveInBackend.h"
#include "platform/winmm/pulse/PulseConnection.h"

class PulseWaveInStream final : public WaveInStream {
 public:
  // `source` empty: the default source, followed when it changes; a named
  // source is kept (the stream fails when it goes away).
  static MMRESULT Open(std::shared_ptr<PulseConnection> connection, const std::string& source,
                       const WAVEFORMATEX& format, WaveInSink& sink, PulseConnection::Clock::time_point deadline,
                       std::unique_ptr<WaveInStream>& stream);
  ~PulseWaveInStream() override;

  MMRESULT Start() override;
  MMRESULT Stop() override;
  MMRESULT Flush() override;
  void BufferQueued() override;

 private:
  struct StreamDeleter {
    void operator()(pa_stream* stream) const;
  };

  PulseWaveInStream(std::shared_ptr<PulseConnection> connection, const WAVEFORMATEX& format, WaveInSink& sink);
  static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
  static void OnState(pa_stream* stream, void* self);
  enum class Drain { Deliver, Discard };
  // Hands what waits and what is readable to the sink until it has no more
  // room, or drops it all. The loop lock is held: by the caller's Lock or, in
  // a callback, by the loop thread.
  void DrainLocked(Drain drain);
  enum class Cork { On, Off };
  MMRESULT CorkLocked(PulseConnection::Lock& lock, Cork cork);

  std::shared_ptr<PulseConnection> m_connection;
  std::unique_ptr<pa_stream, StreamDeleter> m_stream;  // freed before m_connection
  WaveInSink& m_sink;
  const BYTE m_silence;
  // Under the loop lock.
  std::vector<BYTE> m_backlog;  // read from the server, not yet taken
  bool m_started = false;
  bool m_failed = false;
};
