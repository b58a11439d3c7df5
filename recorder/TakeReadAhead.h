// SPDX-License-Identifier: GPL-3.0-or-later
// The audio of a take's file, read ahead on a thread of its own while what
// was read before is encoded (TakeExport.h): the encoding thread, which sets
// the pace of a save, never waits for the file system.
//
// Threads: construct, Next and destroy on one thread; the reading runs on
// the object's own thread, joined by the destructor. The take's file must
// stay unchanged meanwhile, and the take outlive this object.
#pragma once

#include "wave/CWaveFileWriter.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class TakeReadAhead {
 public:
  struct Chunk {
    std::span<const BYTE> bytes;  // whole sample frames; empty at the end
    int error = 0;                // the errno of a read that failed
  };

  explicit TakeReadAhead(const CWaveFileWriter& take);
  ~TakeReadAhead();
  TakeReadAhead(const TakeReadAhead&) = delete;
  TakeReadAhead& operator=(const TakeReadAhead&) = delete;

  // The next chunk of the audio, in order, waiting until it is read; its
  // bytes stay valid until the next call.
  Chunk Next();

 private:
  // Chunks in memory at a time: the one being encoded and those read ahead.
  static constexpr std::size_t kBuffers = 4;

  void Read();
  std::uint64_t ChunkCount() const;
  std::size_t ChunkBytes(std::uint64_t chunk) const;

  const CWaveFileWriter& m_take;
  const std::uint64_t m_total;
  std::size_t m_chunkBytes = 0;
  std::array<std::vector<BYTE>, kBuffers> m_buffers;

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::uint64_t m_read = 0;   // under m_lock: chunks read
  std::uint64_t m_taken = 0;  // under m_lock: chunks handed out by Next
  int m_error = 0;            // under m_lock
  bool m_stopping = false;    // under m_lock
  std::thread m_thread;
};
