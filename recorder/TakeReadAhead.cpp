// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/TakeReadAhead.h"

#include <algorithm>

namespace {

// About a second of CD audio at a time.
constexpr std::size_t kChunkBytes = 176400;

}  // namespace

TakeReadAhead::TakeReadAhead(const CWaveFileWriter& take) : m_take(take), m_total(take.GetDataSize()) {
  const std::size_t block = std::max<std::size_t>(take.GetFormat().nBlockAlign, 1);
  // Rounds down to whole blocks, so no sample frame is split: a block of 32 gives 176400 - 16 =
  // 176384 bytes. A block larger than kChunkBytes would round to 0, hence the floor of one block.
  m_chunkBytes = std::max(kChunkBytes - kChunkBytes % block, block);
  for (std::vector<BYTE>& buffer : m_buffers) buffer.resize(m_chunkBytes);
  // Started last, because Read uses the buffers and their size at once.
  m_thread = std::thread([this] { Read(); });
}

TakeReadAhead::~TakeReadAhead() {
  {
    std::lock_guard guard(m_lock);
    m_stopping = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

// Rounds up for a shorter last chunk; an empty take has 0 chunks.
std::uint64_t TakeReadAhead::ChunkCount() const { return (m_total + m_chunkBytes - 1) / m_chunkBytes; }

std::size_t TakeReadAhead::ChunkBytes(std::uint64_t chunk) const {
  return static_cast<std::size_t>(std::min<std::uint64_t>(m_chunkBytes, m_total - chunk * m_chunkBytes));
}

void TakeReadAhead::Read() {
  for (std::uint64_t chunk = 0; chunk < ChunkCount(); ++chunk) {
    {
      // The buffer of the chunk handed out last is still being encoded.
      std::unique_lock guard(m_lock);
      // With 4 buffers and m_taken at 1, chunk 3 may be read (4 < 5), but chunk 4 waits: it would
      // overwrite buffer 0, which the caller still holds.
      m_changed.wait(guard, [&] { return m_stopping || chunk + 1 < m_taken + kBuffers; });
      if (m_stopping) return;
    }
    // Read outside the lock, so Next can hand out finished chunks meanwhile.
    const int error = m_take.ReadData(chunk * m_chunkBytes, m_buffers[chunk % kBuffers].data(), ChunkBytes(chunk));
    std::lock_guard guard(m_lock);
    if (error) {
      m_error = error;
    } else {
      ++m_read;
    }
    m_changed.notify_all();
    if (error) return;
  }
}

TakeReadAhead::Chunk TakeReadAhead::Next() {
  std::unique_lock guard(m_lock);
  if (m_taken == ChunkCount()) return {};
  m_changed.wait(guard, [this] { return m_read > m_taken || m_error; });
  // Chunks read before a failure are handed out first; only then is the error returned, again on
  // each later call.
  if (m_read == m_taken) return {{}, m_error};
  const std::uint64_t chunk = m_taken++;
  m_changed.notify_all();
  return {std::span<const BYTE>(m_buffers[chunk % kBuffers].data(), ChunkBytes(chunk)), 0};
}
