// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveInTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/winmm/sim/SimWaveInBackend.h"
#include "tests/support/WaitUntil.h"

// Opens a capture device, keeps its buffers circulating and logs what comes back. Capture owns the
// device, its buffers and a CallbackLog; the device calls Proc, which stores the message and bytes
// under the log's mutex and may hand the buffer back. Test threads read copies under that mutex or
// sleep on the condition variable until enough has come. ObserverLog keeps its own record in the
// same way, so the two can be compared.
WAVEFORMATEX PcmFormat(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * rate;
  return format;
}

// The header points into data, so data must keep its size and the object its place while a device
// uses it.
CaptureBuffer::CaptureBuffer(DWORD size) : data(size) {
  header.lpData = data.data();
  header.dwBufferLength = size;
}

void CallbackLog::Proc(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  auto* log = reinterpret_cast<CallbackLog*>(instance);
  auto* header = reinterpret_cast<WAVEHDR*>(param1);
  bool requeue;
  {
    // The lock covers the record only; the waveIn calls further down run without it.
    std::lock_guard lock(log->m_mutex);
    Message entry{message, header, 0, 0};
    if (message == WIM_DATA && header != nullptr) {
      entry.bytesRecorded = header->dwBytesRecorded;
      entry.flags = header->dwFlags;
      // Copied before the buffer goes back, as the device may then overwrite it.
      log->m_captured.insert(log->m_captured.end(), header->lpData, header->lpData + header->dwBytesRecorded);
    }
    log->m_messages.push_back(entry);
    requeue = log->m_requeue && message == WIM_DATA && header != nullptr;
  }
  if (requeue && waveInUnprepareHeader(device, header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
    // A test polls dwFlags from its own thread, so the store is atomic.
    std::atomic_ref<DWORD>(header->dwFlags).store(0);
    waveInPrepareHeader(device, header, sizeof(WAVEHDR));
    waveInAddBuffer(device, header, sizeof(WAVEHDR));
  }
  std::lock_guard lock(log->m_mutex);
  log->m_changed.notify_all();
}

void CallbackLog::StartRequeueing() {
  std::lock_guard lock(m_mutex);
  m_requeue = true;
}

void CallbackLog::StopRequeueing() {
  std::lock_guard lock(m_mutex);
  m_requeue = false;
}

std::vector<CallbackLog::Message> CallbackLog::Messages() const {
  std::lock_guard lock(m_mutex);
  return m_messages;
}

std::vector<BYTE> CallbackLog::Captured() const {
  std::lock_guard lock(m_mutex);
  return m_captured;
}

std::size_t CallbackLog::DataCount() const {
  std::lock_guard lock(m_mutex);
  std::size_t count = 0;
  for (const Message& entry : m_messages) count += entry.message == WIM_DATA;
  return count;
}

// Counts from the log's start, not from the call: for 43 more after 4, ask for 47.
bool CallbackLog::WaitForData(std::size_t count, int seconds) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
    std::size_t data = 0;
    for (const Message& entry : m_messages) data += entry.message == WIM_DATA;
    return data >= count;
  });
}

std::vector<std::uint32_t> FrameNumbers(const std::vector<BYTE>& data, WORD blockAlign) {
  std::vector<std::uint32_t> numbers;
  for (std::size_t at = 0; at + blockAlign <= data.size(); at += blockAlign)
    numbers.push_back(SimWaveInFrameNumber(data.data() + at, blockAlign));
  return numbers;
}

Capture::Capture(UINT device, const WAVEFORMATEX& format, int buffers) : m_format(format) {
  // Set before any buffer is queued, so even the first one to come back is sent round again.
  m_log.StartRequeueing();
  m_result = waveInOpen(&m_device, device, &m_format, reinterpret_cast<DWORD_PTR>(&CallbackLog::Proc), m_log.Instance(),
                        CALLBACK_FUNCTION);
  if (m_result != MMSYSERR_NOERROR) return;
  for (int i = 0; i < buffers; ++i) {
    // The device works on the header by its address, so each buffer has its own allocation that
    // stays put when the vector grows.
    m_buffers.push_back(std::make_unique<CaptureBuffer>(kBufferSize));
    waveInPrepareHeader(m_device, &m_buffers.back()->header, sizeof(WAVEHDR));
    waveInAddBuffer(m_device, &m_buffers.back()->header, sizeof(WAVEHDR));
  }
}

std::vector<CaptureBuffer*> Capture::Buffers() {
  std::vector<CaptureBuffer*> all;
  for (auto& buffer : m_buffers) all.push_back(buffer.get());
  return all;
}

MMRESULT Capture::Reset() {
  // Must come first: waveInReset returns the queued buffers as WIM_DATA, and the callback would
  // queue them again.
  m_log.StopRequeueing();
  return waveInReset(m_device);
}

// Only buffers handed back count, so at 176400 bytes a second it grows in steps of up to 4096
// bytes, about 23 ms.
double Capture::Seconds() const { return static_cast<double>(m_log.Captured().size()) / m_format.nAvgBytesPerSec; }

DWORD Capture::Position() const {
  MMTIME time{};
  time.wType = TIME_BYTES;
  return waveInGetPosition(m_device, &time, sizeof(MMTIME)) == MMSYSERR_NOERROR ? time.u.cb : 0xFFFFFFFF;
}

bool Capture::WaitForSeconds(double seconds) {
  return WaitUntil([&] { return Seconds() >= seconds; },
                   std::chrono::seconds(10) + std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

MMRESULT Capture::Close() {
  // Makes a second Close harmless: the destructor calls it again after an explicit one.
  if (m_device == nullptr) return MMSYSERR_NOERROR;
  // Queued buffers can be neither unprepared nor left behind at waveInClose, so the reset goes
  // first.
  Reset();
  for (auto& buffer : m_buffers) waveInUnprepareHeader(m_device, &buffer->header, sizeof(WAVEHDR));
  MMRESULT result = waveInClose(m_device);
  m_device = nullptr;
  return result;
}

void ObserverLog::Opened(const WAVEFORMATEX& format) {
  std::lock_guard lock(m_mutex);
  m_events.push_back("opened " + std::to_string(format.nChannels) + "x" + std::to_string(format.nSamplesPerSec));
}

void ObserverLog::Captured(const BYTE* data, std::size_t bytes) {
  std::lock_guard lock(m_mutex);
  m_captured.insert(m_captured.end(), data, data + bytes);
}

void ObserverLog::Lost(std::uint64_t bytes) {
  std::lock_guard lock(m_mutex);
  m_lost += bytes;
}

void ObserverLog::Failed() {
  std::lock_guard lock(m_mutex);
  m_events.push_back("failed");
  m_changed.notify_all();
}

std::vector<std::string> ObserverLog::Events() const {
  std::lock_guard lock(m_mutex);
  return m_events;
}

std::vector<BYTE> ObserverLog::Captured() const {
  std::lock_guard lock(m_mutex);
  return m_captured;
}

std::uint64_t ObserverLog::LostBytes() const {
  std::lock_guard lock(m_mutex);
  return m_lost;
}

bool ObserverLog::WaitForFailure(int seconds) const {
  // The predicate is tested before sleeping, so a failure that came earlier returns at once.
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(seconds),
                            [this] { return std::find(m_events.begin(), m_events.end(), "failed") != m_events.end(); });
}
