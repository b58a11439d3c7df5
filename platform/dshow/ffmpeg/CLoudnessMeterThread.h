// SPDX-License-Identifier: GPL-3.0-or-later
// CLoudnessMeter on a thread of its own, so that the measure runs beside
// the encoding that feeds it instead of taking its turns on the writer's
// thread: libebur128's K-weighting filter works sample by sample, each
// waiting for the one before, and costs an MP3 encoding thread an eighth
// of its time otherwise. A core with nothing else to do then takes it; on
// a machine already busy it still costs that time.
//
// Add copies the frames into the block being filled and hands each full
// block (kBlockBytes) to the thread, which measures it whole: blocks of
// some 370 ms of CD audio, so that the thread wakes a few times a second,
// not at every packet. There are at most kBlocks blocks, so memory stays
// the same however long the stream; Add waits only when the thread is that
// far behind.
//
// Threads: Open, Add, Finish and the destructor on one thread (the
// writer's); the measuring thread is this object's, from Open to Finish or
// the destructor, which drops what was not measured yet.
#pragma once

#include "platform/dshow/ffmpeg/CLoudnessMeter.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CLoudnessMeterThread {
 public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr int kBlocks = 3;

  CLoudnessMeterThread() = default;
  ~CLoudnessMeterThread() { Stop(); }
  CLoudnessMeterThread(const CLoudnessMeterThread&) = delete;
  CLoudnessMeterThread& operator=(const CLoudnessMeterThread&) = delete;

  // As CLoudnessMeter::Open, and starts the thread (E_OUTOFMEMORY when it
  // cannot be).
  HRESULT Open(AVSampleFormat format, const AVChannelLayout& layout, int rate);
  // Takes `count` interleaved frames; the failure of a block measured
  // before, if any.
  HRESULT Add(const uint8_t* frames, int count);
  // Waits until everything added is measured, ends the thread and gives
  // the measurement; the failure of a block instead, with none.
  HRESULT Finish(std::shared_ptr<const CLoudnessMeasurement>& measurement);

 private:
  struct Block {
    std::vector<uint8_t> bytes;  // kBlockBytes, less what makes no whole frame
    int frames = 0;
  };

  void Measure();
  // A block to fill: a spare one, a new one while there are fewer than
  // kBlocks, or else the next one the thread gives back.
  HRESULT TakeBlock();
  void HandBlock();
  void Stop();

  CLoudnessMeter m_meter;  // the thread's while it runs
  std::size_t m_frameBytes = 0;
  int m_blockFrames = 0;
  Block m_filling;  // the writer's
  int m_made = 0;   // the writer's: blocks made so far

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<Block> m_full;    // to measure, in order
  std::vector<Block> m_spare;  // measured, to fill again
  bool m_ending = false;
  HRESULT m_failure = S_OK;
  std::thread m_thread;
};
