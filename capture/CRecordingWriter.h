// SPDX-License-Identifier: GPL-3.0-or-later
// CRecordingWriter: the thread that puts a recording's chunks into its file
// as they arrive, so the wave-input callback never waits for the disk. It
// waits only when the disk has fallen kMaxQueuedBytes behind, which holds
// about 24 s of CD-quality audio; while the file becomes RF64, which copies
// 4 GiB and may take a minute on a slow disk, the queue grows as it must.
//
// About once a second (and at once after SyncSoon) the thread syncs the file
// (CWaveFileWriter::Sync: data on the disk, sizes in the header) and
// measures the free space. With kStopSeconds of audio or less left, or when
// a write fails, it stops: it takes no more chunks, and the file keeps what
// it holds.
//
// Threads: Push from one thread at a time (the callback); the rest from the
// owner. The file is the thread's from construction to Finish; the owner
// reaches it meanwhile only through WithWrittenFile.
#pragma once

#include "platform/win32/win32_types.h"
#include "wave/CSampleBlock.h"
#include "wave/CWaveFileWriter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class CRecordingWriter {
 public:
  static constexpr std::size_t kMaxQueuedBytes = std::size_t{4} << 20;
  static constexpr std::int64_t kStopSeconds = 5;

  enum class Stop {
    none,
    diskFull,     // the free space fell to kStopSeconds, or a write found none
    writeFailed,  // any other failure of the file
  };

  // Measures the free space, then starts the thread. `bytesPerSecond` is
  // the recording's byte rate.
  CRecordingWriter(CWaveFileWriter& file, DWORD bytesPerSecond);
  // Finish.
  ~CRecordingWriter();
  CRecordingWriter(const CRecordingWriter&) = delete;
  CRecordingWriter& operator=(const CRecordingWriter&) = delete;

  // Hands a chunk of whole frames over, in order. Waits while
  // kMaxQueuedBytes wait already. False once the writer has stopped, or
  // when the queue cannot grow for lack of memory: the chunk is dropped.
  [[nodiscard]] bool Push(CSampleBlock chunk);
  // The recording has paused or stopped: the file follows without waiting
  // for the second to end. Does not wait.
  void SyncSoon();
  // Writes what is queued, syncs the file and ends the thread. Blocks.
  void Finish();
  // Runs `use` with the file once every chunk pushed so far is in it, while
  // the thread waits; returns what `use` returns.
  template <typename Use>
  auto WithWrittenFile(Use use) {
    std::unique_lock lock(m_mutex);
    if (!m_queue.empty()) {
      m_syncSoon = true;
      m_wake.notify_one();
    }
    m_idle.wait(lock, [&] { return m_queue.empty() && !m_working; });
    return use(static_cast<const CWaveFileWriter&>(m_file));
  }

  Stop GetStop() const { return m_stop.load(std::memory_order_acquire); }
  // Seconds of the recording's audio that the free space still holds, as
  // last measured; -1 when the file system does not tell.
  std::int64_t GetSecondsLeft() const { return m_secondsLeft.load(std::memory_order_relaxed); }

 private:
  void Run();
  // Writes `chunks` and, when `sync`, syncs and measures; the stop that
  // follows, if any.
  Stop Write(bool sync);
  // Appends one chunk; the queue's cap is lifted while that makes the file
  // RF64.
  [[nodiscard]] int Append(const CSampleBlock& chunk);
  // Measures the free space; diskFull when it holds kStopSeconds or less.
  Stop MeasureSpace();

  CWaveFileWriter& m_file;
  const DWORD m_bytesPerSecond;

  std::mutex m_mutex;
  std::condition_variable m_wake;  // the thread: work, a sync, the finish
  std::condition_variable m_room;  // Push: the queue has room
  std::condition_variable m_idle;  // WithWrittenFile: all written
  std::deque<CSampleBlock> m_queue;
  // The chunks the thread is writing, swapped with the queue, which thus
  // never needs memory to be emptied.
  std::deque<CSampleBlock> m_writing;
  std::size_t m_queuedBytes = 0;  // also of the chunks the thread is writing
  bool m_working = false;
  bool m_switchingToRf64 = false;  // the queue has no cap meanwhile
  bool m_syncSoon = false;
  bool m_finishing = false;

  std::atomic<Stop> m_stop{Stop::none};
  std::atomic<std::int64_t> m_secondsLeft{-1};
  std::thread m_thread;
};
