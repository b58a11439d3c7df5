// SPDX-License-Identifier: GPL-3.0-or-later
// What a sound server stalled under full load needs, for the tests and the
// stall benchmark alike: a known signal written into the pipe source, the
// check of what came through, every core busy, and the stop of the server.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_types.h"

// Writes frames into the pipe source's FIFO: s16le stereo, left the frame
// counter (mod 65536), right kPipeMarker. Stops after `frames` frames or
// when destroyed.
class PipeWriter {
 public:
  static constexpr std::int16_t kPipeMarker = 0x2A5A;
  // What the writer does while the server reads nothing (a stall): wait for
  // room in the FIFO, or keep its pace in a FIFO made large enough for
  // seconds, as a sound card goes on capturing for a stalled server, which
  // then catches up all at once.
  enum class WhileTheServerStalls { Wait, KeepPace };
  PipeWriter(const std::string& fifo, std::uint32_t frames,
             WhileTheServerStalls whileStalled = WhileTheServerStalls::Wait);
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;
  // True once every frame is written, or the writer gave up.
  bool Finished() const { return m_finished.load(); }

 private:
  void Write(const std::string& fifo, std::uint32_t frames, WhileTheServerStalls whileStalled);

  std::atomic<bool> m_stop = false;
  std::atomic<bool> m_finished = false;
  std::thread m_thread;
};

// The pipe signal in `data` (s16le stereo) from the first frame 0 of a
// writer on: how many frames carry the marker without a break, and how many
// of those, from the first, count up one by one. Zeros when no frame 0 came.
struct PipeRun {
  std::size_t signal = 0;
  std::size_t unbroken = 0;
};
PipeRun PipeRunFromFrameZero(const std::vector<BYTE>& data);

// Every core busy (stress-ng --cpu, one worker a core) for the object's
// lifetime, at most `limit`.
class FullCpuLoad {
 public:
  explicit FullCpuLoad(std::chrono::seconds limit);
  ~FullCpuLoad();
  FullCpuLoad(const FullCpuLoad&) = delete;
  FullCpuLoad& operator=(const FullCpuLoad&) = delete;
  bool Running() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
};

// Stops the server whose runtime folder is `dir` (SIGSTOP, its pid from the
// folder's pid file) for `duration`, then lets it go on: a server that the
// machine did not schedule for that long.
bool StallServer(const std::string& dir, std::chrono::milliseconds duration);
