// SPDX-License-Identifier: GPL-3.0-or-later
// One open wave-input device on PulseAudio: a record stream on a connection
// it shares with the other devices open at the time (see PulseWaveInBackend).
// Starts corked; Start uncorks, Stop corks.
//
// The stream asks for fragments of about 20 ms (never more than one 4096-byte
// buffer), so that a buffer returns about when it is full; the server's
// default fragment would hold seconds.
//
// What arrives while no buffer has room is not dropped: the stream reads it
// from the server at once and keeps it (up to kLongestBacklog of sound), and
// it fills the next buffers queued. Read at once, it never waits in the
// client library's queue or the server's, which drop what overflows them
// without a word; the server keeps as much as it allows on top, so a server
// that stalls for seconds under load and then catches up loses nothing. What
// overflows the stream's own backlog is reported to the sink as lost, and so
// is a hole the server reports (its length arrives as silence). Data that
// arrives after Stop stays with the stream until Start, or until Flush drops
// it.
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
  // The sound the stream keeps for a device whose buffers are all out: what
  // a recorder that falls behind (a machine under full load, a server that
  // catches up after a stall) may need before its buffers come back.
  static constexpr unsigned kLongestBacklogSeconds = 20;

  // `source` empty: the default source. `keep`: the stream stays on the
  // source it starts on (and fails when that goes away); otherwise it follows
  // the default source when that changes.
  static MMRESULT Open(std::shared_ptr<PulseConnection> connection, const std::string& source, bool keep,
                       const WAVEFORMATEX& format, WaveInSink& sink, PulseConnection::Clock::time_point deadline,
                       std::unique_ptr<WaveInStream>& stream);
  ~PulseWaveInStream() override;

  MMRESULT Start() override;
  MMRESULT Stop() override;
  MMRESULT Flush() override;
  void BufferQueued() override;

 private:
  PulseWaveInStream(std::shared_ptr<PulseConnection> connection, const WAVEFORMATEX& format, WaveInSink& sink);
  static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
  static void OnState(pa_stream* stream, void* self);
  enum class Drain { Deliver, Discard };
  // Hands what waits and what is readable to the sink, keeping what it has
  // no room for, or drops it all. The loop lock is held: by the caller's Lock
  // or, in a callback, by the loop thread.
  void DrainLocked(Drain drain);
  // Hands the sink what the backlog holds, as far as it has room.
  void DeliverBacklogLocked();
  // Keeps `bytes` for the sink, as far as the backlog has room; the rest is lost.
  void KeepLocked(const BYTE* data, std::size_t bytes);
  enum class Cork { On, Off };
  MMRESULT CorkLocked(PulseConnection::Lock& lock, Cork cork);

  std::shared_ptr<PulseConnection> m_connection;
  PaStreamPtr m_stream;  // freed before m_connection
  WaveInSink& m_sink;
  const BYTE m_silence;
  const std::size_t m_backlogLimit;
  // Under the loop lock. Read from the server, not yet taken: the bytes from
  // m_backlogStart on.
  std::vector<BYTE> m_backlog;
  std::size_t m_backlogStart = 0;
  bool m_started = false;
  bool m_failed = false;
};
