// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CLoudnessMeterThread.h"

#include <algorithm>
#include <cstring>
#include <system_error>

// Passes a writer's frames to a measuring thread in a few reused blocks. Add fills m_filling,
// HandBlock queues it in m_full, Measure feeds it to the meter and returns it through m_spare, and
// TakeBlock picks it up again. While the thread runs, m_lock guards both queues, m_ending and
// m_failure. Finish lets the queue drain before it joins the thread, whereas Stop empties it
// first.
HRESULT CLoudnessMeterThread::Open(AVSampleFormat format, const AVChannelLayout& layout, int rate) {
  Stop();
  HRESULT hr = m_meter.Open(format, layout, rate);
  if (FAILED(hr)) return hr;
  m_frameBytes =
      static_cast<std::size_t>(av_get_bytes_per_sample(format)) * static_cast<std::size_t>(layout.nb_channels);
  // 16-bit stereo has 4 bytes a frame, which gives 65536 / 4 = 16384 frames. The lower bound of 1
  // still leaves room for a frame larger than kBlockBytes.
  m_blockFrames = static_cast<int>(std::max<std::size_t>(1, kBlockBytes / m_frameBytes));
  m_ending = false;
  m_failure = S_OK;
  try {
    m_thread = std::thread([this] { Measure(); });
  } catch (const std::system_error&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void CLoudnessMeterThread::Measure() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(m_lock);
      m_changed.wait(lock, [this] { return !m_full.empty() || m_ending; });
      // An empty queue here means that m_ending is set; blocks still queued at that point are
      // measured first.
      if (m_full.empty()) return;
      block = std::move(m_full.front());
      m_full.pop_front();
    }
    // Runs without the lock, so the writer can go on queueing meanwhile.
    const HRESULT hr = m_meter.Add(block.bytes.data(), block.frames);
    block.frames = 0;
    {
      std::lock_guard guard(m_lock);
      // The first failure is the one kept. The block goes back to m_spare even then, since
      // TakeBlock may be waiting for it.
      if (FAILED(hr) && SUCCEEDED(m_failure)) m_failure = hr;
      m_spare.push_back(std::move(block));
    }
    m_changed.notify_all();
  }
}

HRESULT CLoudnessMeterThread::TakeBlock() {
  std::unique_lock lock(m_lock);
  if (m_spare.empty() && m_made < kBlocks) {
    ++m_made;
    m_filling.bytes.resize(static_cast<std::size_t>(m_blockFrames) * m_frameBytes);
    return m_failure;
  }
  // All kBlocks blocks are now queued or being measured, so one is bound to come back.
  m_changed.wait(lock, [this] { return !m_spare.empty(); });
  m_filling = std::move(m_spare.back());
  m_spare.pop_back();
  return m_failure;
}

void CLoudnessMeterThread::HandBlock() {
  {
    std::lock_guard guard(m_lock);
    m_full.push_back(std::move(m_filling));
  }
  m_changed.notify_all();
  // The move leaves the old frame count behind; an empty Block makes Add take another one.
  m_filling = Block();
}

HRESULT CLoudnessMeterThread::Add(const uint8_t* frames, int count) {
  if (!m_thread.joinable()) return E_UNEXPECTED;
  while (count > 0) {
    if (m_filling.bytes.empty()) {
      HRESULT hr = TakeBlock();
      if (FAILED(hr)) return hr;
    }
    const int taken = std::min(count, m_blockFrames - m_filling.frames);
    std::memcpy(m_filling.bytes.data() + static_cast<std::size_t>(m_filling.frames) * m_frameBytes, frames,
                static_cast<std::size_t>(taken) * m_frameBytes);
    m_filling.frames += taken;
    frames += static_cast<std::size_t>(taken) * m_frameBytes;
    count -= taken;
    if (m_filling.frames == m_blockFrames) HandBlock();
  }
  std::lock_guard guard(m_lock);
  return m_failure;
}

HRESULT CLoudnessMeterThread::Finish(std::shared_ptr<const CLoudnessMeasurement>& measurement) {
  measurement.reset();
  if (!m_thread.joinable()) return E_UNEXPECTED;
  if (m_filling.frames > 0) HandBlock();
  {
    std::lock_guard guard(m_lock);
    m_ending = true;
  }
  m_changed.notify_all();
  m_thread.join();
  // After the join no other thread touches m_failure or the meter, so neither needs the lock.
  if (FAILED(m_failure)) return m_failure;
  measurement = m_meter.Finish();
  return S_OK;
}

void CLoudnessMeterThread::Stop() {
  if (m_thread.joinable()) {
    {
      std::lock_guard guard(m_lock);
      m_full.clear();
      m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  m_full.clear();
  m_spare.clear();
  m_filling = Block();
  m_made = 0;
}
