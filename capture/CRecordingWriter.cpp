// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CRecordingWriter.h"

#include "capture/FreeDiskSpace.h"
#include "platform/win32/win32_debug.h"
#include "wave/WaveHeader.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr auto kSyncPeriod = std::chrono::seconds(1);
// The thread writes once this much waits, or when the second ends: a few
// writes a second at CD quality instead of one per buffer.
constexpr std::size_t kWriteBatchBytes = std::size_t{64} << 10;

// A used-up quota (EDQUOT) and the file size limit (EFBIG) count as a full disk too.
CRecordingWriter::Stop StopFor(const CWaveFileWriter& file, int error) {
  DebugTrace("capture", "the recording stops: %s: %s", file.GetPath().c_str(), std::strerror(error));
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? CRecordingWriter::Stop::diskFull
                                                              : CRecordingWriter::Stop::writeFailed;
}

}  // namespace

CRecordingWriter::CRecordingWriter(CWaveFileWriter& file, DWORD bytesPerSecond)
    : m_file(file), m_bytesPerSecond(bytesPerSecond) {
  // Measured before the thread starts, so the owner can refuse a recording by GetStop as soon as
  // the constructor returns.
  m_stop.store(MeasureSpace(), std::memory_order_release);
  m_thread = std::thread([this] { Run(); });
}

CRecordingWriter::~CRecordingWriter() { Finish(); }

bool CRecordingWriter::Push(CSampleBlock chunk) {
  bool wake;
  {
    std::unique_lock lock(m_mutex);
    // The cap is checked before the chunk is added, so the queue may pass it by one chunk.
    m_room.wait(lock, [&] { return m_queuedBytes < kMaxQueuedBytes || m_switchingToRf64 || GetStop() != Stop::none; });
    if (GetStop() != Stop::none) return false;
    try {
      m_queue.push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_queuedBytes += m_queue.back().GetByteSize();
    // With 4096-byte chunks the 16th reaches 65,536 bytes and wakes the thread; fewer wait for its
    // next sync.
    wake = m_queuedBytes >= kWriteBatchBytes;
  }
  if (wake) m_wake.notify_one();
  return true;
}

void CRecordingWriter::SyncSoon() {
  {
    std::lock_guard lock(m_mutex);
    m_syncSoon = true;
  }
  m_wake.notify_one();
}

void CRecordingWriter::Finish() {
  {
    std::lock_guard lock(m_mutex);
    // Already joined: this lets the destructor follow an explicit Finish.
    if (!m_thread.joinable()) return;
    m_finishing = true;
  }
  m_wake.notify_one();
  // Joined without the lock, which Run needs to end.
  m_thread.join();
}

void CRecordingWriter::Run() {
  using Clock = std::chrono::steady_clock;
  auto nextSync = Clock::now() + kSyncPeriod;
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait_until(lock, nextSync, [&] { return m_queuedBytes >= kWriteBatchBytes || m_syncSoon || m_finishing; });
    // Copied under the lock: if Finish comes during the write below, another round must still take
    // what was queued meanwhile.
    const bool finishing = m_finishing;
    const bool sync = finishing || m_syncSoon || Clock::now() >= nextSync;
    if (!sync && m_queuedBytes < kWriteBatchBytes) continue;
    // Cleared before the write, so a SyncSoon that arrives during it gets a round of its own.
    m_syncSoon = false;
    m_writing.swap(m_queue);
    const std::size_t bytes = m_queuedBytes;
    // Tells WithWrittenFile that an empty queue does not yet mean a written one.
    m_working = true;
    lock.unlock();

    const Stop stop = Write(sync);
    m_writing.clear();

    lock.lock();
    m_working = false;
    // Subtracted, not zeroed, for Push may have added more: 65,536 taken and 8,192 pushed
    // meanwhile leaves 8,192.
    m_queuedBytes -= bytes;
    if (stop != Stop::none && GetStop() == Stop::none) {
      // Set under the lock, so a Push about to wait cannot miss it.
      m_stop.store(stop, std::memory_order_release);
      m_queue.clear();
      m_queuedBytes = 0;
    }
    // A round that only wrote a batch leaves the deadline alone, or steady audio would keep
    // putting the sync off.
    if (sync) nextSync = Clock::now() + kSyncPeriod;
    m_room.notify_all();
    if (m_queue.empty()) m_idle.notify_all();
    // Nothing is pushed once Finish was asked for: the device is closed.
    if (finishing) return;
  }
}

// Runs without the lock; m_writing is the thread's alone. The first failure is the one reported.
CRecordingWriter::Stop CRecordingWriter::Write(bool sync) {
  Stop stop = Stop::none;
  if (GetStop() == Stop::none)
    for (const CSampleBlock& chunk : m_writing)
      if (int error = Append(chunk)) {
        stop = StopFor(m_file, error);
        break;
      }
  if (!sync) return stop;
  // A stopped writer still makes the file's sizes follow what it holds.
  if (int error = m_file.Sync()) return stop == Stop::none ? StopFor(m_file, error) : stop;
  return stop == Stop::none && GetStop() == Stop::none ? MeasureSpace() : stop;
}

int CRecordingWriter::Append(const CSampleBlock& chunk) {
  // A chunk that ends exactly at the limit still fits.
  const bool switches = !m_file.IsRf64() && m_file.GetDataSize() + chunk.GetByteSize() > WaveHeader::RiffDataLimit();
  if (!switches) return m_file.Append(chunk.GetData(), chunk.GetByteSize());
  {
    std::lock_guard lock(m_mutex);
    m_switchingToRf64 = true;
  }
  m_room.notify_all();
  const int error = m_file.Append(chunk.GetData(), chunk.GetByteSize());
  std::lock_guard lock(m_mutex);
  m_switchingToRf64 = false;
  return error;
}

CRecordingWriter::Stop CRecordingWriter::MeasureSpace() {
  const std::int64_t available = FreeDiskSpace::Available(m_file.Descriptor());
  // An unknown amount of free space does not stop the recording, and a zero rate must not reach
  // the division.
  if (available < 0 || m_bytesPerSecond == 0) {
    m_secondsLeft.store(-1, std::memory_order_relaxed);
    return Stop::none;
  }
  m_secondsLeft.store(available / m_bytesPerSecond, std::memory_order_relaxed);
  // At 176,400 bytes a second the threshold is 882,000: exactly that much left stops the
  // recording, one byte more does not.
  if (available > kStopSeconds * m_bytesPerSecond) return Stop::none;
  DebugTrace("capture", "the recording stops: %lld bytes left on the disk of %s", static_cast<long long>(available),
             m_file.GetPath().c_str());
  return Stop::diskFull;
}
