#include "capture/CWaveCapture.h"

#include "platform/win32/win32_sync.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The layer writes dwFlags from its own thread while a header is queued.
DWORD LoadFlags(WAVEHDR& header) { return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire); }
void StoreFlags(WAVEHDR& header, DWORD flags) {
  std::atomic_ref<DWORD>(header.dwFlags).store(flags, std::memory_order_release);
}

constexpr DWORD kResetSettleMs = 10;

}  // namespace

CWaveCapture::CWaveCapture() = default;

CWaveCapture::~CWaveCapture() { CloseDevice(); }

void CWaveCapture::SetCaptureFormat(const WAVEFORMATEX& format) {
  std::lock_guard lock(m_mutex);
  m_wave.SetPcmFormat(format.nChannels, format.nSamplesPerSec, format.wBitsPerSample);
}

void CWaveCapture::SetDeviceId(UINT deviceId) { m_deviceId = deviceId; }

bool CWaveCapture::OpenDevice() {
  CloseDevice();
  WAVEFORMATEX format;
  {
    std::lock_guard lock(m_mutex);
    format = m_wave.GetWaveFormat();
  }
  HWAVEIN device = nullptr;
  if (waveInOpen(&device, m_deviceId, &format, reinterpret_cast<DWORD_PTR>(&CWaveCapture::OnBufferDone), 0,
                 CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
    return false;
  m_device = device;
  return true;
}

bool CWaveCapture::StartCapture(DWORD bufferSize) {
  if (!ResetDevice()) return false;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    m_outOfMemory = false;
    m_chunks.clear();
    for (int i = 0; i < 2; ++i) {
      m_headerData[i].reset();
      m_headers[i].lpData = nullptr;
    }
    WAVEFORMATEX format = m_wave.GetWaveFormat();
    m_wave.SetPcmFormat(format.nChannels, format.nSamplesPerSec, format.wBitsPerSample);
    m_currentHeader = 1;
    m_bufferSize = bufferSize;
    if (!QueueNextBufferLocked(lock, m_device)) return false;
    if (!QueueNextBufferLocked(lock, m_device)) return false;
  }
  return waveInStart(m_device) == MMSYSERR_NOERROR;
}

bool CWaveCapture::QueueNextBufferLocked(const std::lock_guard<std::mutex>&, HWAVEIN device) {
  m_currentHeader = m_currentHeader == 1 ? 0 : m_currentHeader + 1;
  WAVEHDR& header = m_headers[m_currentHeader];
  // A header the device still holds is never touched.
  if (LoadFlags(header) & WHDR_INQUEUE) return false;
  std::unique_ptr<char[]>& data = m_headerData[m_currentHeader];
  if (!data) {
    data.reset(new (std::nothrow) char[m_bufferSize]);
    if (!data) return false;
    header.lpData = data.get();
  }
  std::memset(data.get(), 0, m_bufferSize);
  header.dwBufferLength = m_bufferSize;
  StoreFlags(header, 0);
  header.dwUser = reinterpret_cast<DWORD_PTR>(this);
  if (waveInPrepareHeader(device, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return false;
  return waveInAddBuffer(device, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

void CWaveCapture::OnBufferDone(HWAVEIN device, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR) {
  if (message != WIM_DATA || device == nullptr || param1 == 0) return;
  auto* header = reinterpret_cast<WAVEHDR*>(param1);
  if (header->dwUser == 0) return;
  reinterpret_cast<CWaveCapture*>(header->dwUser)->HandleBufferDone(device, *header);
}

void CWaveCapture::HandleBufferDone(HWAVEIN device, WAVEHDR& header) {
  std::lock_guard lock(m_mutex);
  if (LoadFlags(header) & WHDR_DONE) {
    if (waveInUnprepareHeader(device, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return;
    StoreFlags(header, 0);
    // Out of memory ends the capture; what was kept so far stays.
    if (header.dwBytesRecorded > 0 && !m_outOfMemory && !AppendChunkLocked(lock, header)) {
      m_outOfMemory = true;
      m_stopping = true;
    }
    int index = &header == &m_headers[0] ? 0 : 1;
    m_headerData[index].reset();
    header.lpData = nullptr;
  }
  if (!m_stopping) QueueNextBufferLocked(lock, device);
}

bool CWaveCapture::AppendChunkLocked(const std::lock_guard<std::mutex>&, const WAVEHDR& header) {
  WORD blockAlign = m_wave.GetWaveFormat().nBlockAlign;
  if (blockAlign == 0) return true;
  try {
    m_chunks.emplace_back();
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!m_chunks.back().CopyData(reinterpret_cast<const BYTE*>(header.lpData), header.dwBytesRecorded / blockAlign,
                                blockAlign)) {
    m_chunks.pop_back();
    return false;
  }
  return true;
}

bool CWaveCapture::PauseDevice() {
  if (m_device == nullptr) return true;
  return waveInStop(m_device) == MMSYSERR_NOERROR;
}

bool CWaveCapture::ResumeDevice() {
  if (m_device == nullptr) return true;
  return waveInStart(m_device) == MMSYSERR_NOERROR;
}

bool CWaveCapture::ResetDevice() {
  if (m_device == nullptr) return true;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  // Gives a callback that is under way the time to finish before the
  // buffers are pulled back.
  Sleep(kResetSettleMs);
  return waveInReset(m_device) == MMSYSERR_NOERROR;
}

bool CWaveCapture::CloseDevice() {
  if (m_device == nullptr) return true;
  if (!ResetDevice()) return false;
  if (waveInClose(m_device) != MMSYSERR_NOERROR) return false;
  m_device = nullptr;
  return true;
}

bool CWaveCapture::IsCapturing() const {
  std::lock_guard lock(m_mutex);
  if (m_currentHeader != 0 && m_currentHeader != 1) return false;
  DWORD flags = LoadFlags(const_cast<WAVEHDR&>(m_headers[m_currentHeader]));
  if (flags == 0) return false;
  return (flags & WHDR_DONE) == 0;
}

std::int32_t CWaveCapture::GetBytePosition() const {
  if (m_device == nullptr) return -1;
  MMTIME time{};
  time.wType = TIME_BYTES;
  if (waveInGetPosition(m_device, &time, sizeof(MMTIME)) != MMSYSERR_NOERROR) return -1;
  return static_cast<std::int32_t>(time.u.cb);
}

std::optional<CWave> CWaveCapture::AssembleRecording() {
  std::lock_guard lock(m_mutex);
  WORD blockAlign = m_wave.GetWaveFormat().nBlockAlign;
  std::uint64_t total = 0;
  for (const CSampleBlock& chunk : m_chunks) total += chunk.GetCount();
  if (total > std::numeric_limits<DWORD>::max()) return std::nullopt;
  std::unique_ptr<BYTE[]> joined(new (std::nothrow) BYTE[total * blockAlign]);
  if (!joined) return std::nullopt;
  BYTE* next = joined.get();
  for (const CSampleBlock& chunk : m_chunks) {
    std::size_t bytes = chunk.GetByteSize();
    if (bytes > 0) std::memcpy(next, chunk.GetData(), bytes);
    next += bytes;
  }
  m_wave.AttachData(std::move(joined), static_cast<DWORD>(total));
  // The joined block goes to the caller: the engine keeps the format and
  // the chunks, from which another call joins the recording again.
  return std::optional<CWave>(std::move(m_wave));
}
