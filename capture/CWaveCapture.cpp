// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CWaveCapture.h"

#include "capture/RecoveryFolder.h"
#include "platform/win32/win32_debug.h"
#include "platform/win32/win32_sync.h"
#include "wave/CFileError.h"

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

std::int64_t WidenBytePosition(DWORD devicePosition, std::uint64_t keptBytes) {
  // The device's count, less the low 32 bits of what was kept, is the small
  // amount it runs ahead, whichever of the two wrapped last.
  const auto ahead = static_cast<std::int32_t>(devicePosition - static_cast<DWORD>(keptBytes));
  const std::int64_t position = static_cast<std::int64_t>(keptBytes) + ahead;
  return position < 0 ? 0 : position;
}

CWaveCapture::CWaveCapture() = default;

CWaveCapture::~CWaveCapture() {
  // Nothing is left to tell of a device that would not close.
  static_cast<void>(CloseDevice());
  ReleaseRecording();
}

void CWaveCapture::SetCaptureFormat(const WAVEFORMATEX& format) {
  std::lock_guard lock(m_mutex);
  m_wave.SetPcmFormat(format.nChannels, format.nSamplesPerSec, format.wBitsPerSample);
}

void CWaveCapture::SetDeviceId(UINT deviceId) { m_deviceId = deviceId; }

bool CWaveCapture::OpenDevice() {
  // A device that would not close still calls back into this object: a
  // second one is not opened beside it.
  if (!CloseDevice()) return false;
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
  WAVEFORMATEX format;
  {
    std::lock_guard lock(m_mutex);
    format = m_wave.GetWaveFormat();
  }
  // The new file first: without one the previous recording is kept.
  auto file = std::make_unique<CWaveFileWriter>();
  if (int error = RecoveryFolder::CreateRecording(format, *file)) {
    DebugTrace("capture", "no file for a new recording: %s", std::strerror(error));
    return false;
  }
  ReleaseRecording();
  m_captureStarted = false;
  m_file = std::move(file);
  auto writer = std::make_unique<CRecordingWriter>(*m_file, format.nAvgBytesPerSec);
  {
    std::lock_guard lock(m_mutex);
    m_writer = std::move(writer);
    m_finishedStop = WriteStop::none;
    m_stopping = false;
    m_outOfMemory = false;
    m_keptBytes = 0;
    m_keptAtReset = 0;
    for (int i = 0; i < 2; ++i) {
      m_headerData[i].reset();
      m_headers[i].lpData = nullptr;
    }
    m_wave.SetPcmFormat(format.nChannels, format.nSamplesPerSec, format.wBitsPerSample);
    m_currentHeader = 1;
    m_bufferSize = bufferSize;
    if (!QueueNextBufferLocked(lock, m_device)) return false;
    if (!QueueNextBufferLocked(lock, m_device)) return false;
  }
  m_captureStarted = waveInStart(m_device) == MMSYSERR_NOERROR;
  return m_captureStarted;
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
  std::optional<CSampleBlock> chunk;
  // The writer lives from the start until the device is reset or closed,
  // and both wait for this callback.
  CRecordingWriter* writer = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (LoadFlags(header) & WHDR_DONE) {
      if (waveInUnprepareHeader(device, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return;
      StoreFlags(header, 0);
      if (header.dwBytesRecorded > 0 && !m_outOfMemory && m_writer) chunk = TakeChunkLocked(lock, header);
      if (chunk) writer = m_writer.get();
      int index = &header == &m_headers[0] ? 0 : 1;
      m_headerData[index].reset();
      header.lpData = nullptr;
    }
  }
  // Outside the lock: the writer may make this wait while the disk is
  // behind, and the owner's calls must not wait with it.
  if (writer != nullptr) {
    const std::size_t bytes = chunk->GetByteSize();
    const bool kept = writer->Push(std::move(*chunk));
    std::lock_guard lock(m_mutex);
    if (kept)
      m_keptBytes += bytes;
    else
      m_stopping = true;  // the disk is full or failed: what is in the file stays
  }
  std::lock_guard lock(m_mutex);
  // A buffer that cannot be queued again is left out: the other one carries
  // the capture, and the layer keeps what arrives meanwhile for it.
  if (!m_stopping) static_cast<void>(QueueNextBufferLocked(lock, device));
}

std::optional<CSampleBlock> CWaveCapture::TakeChunkLocked(const std::lock_guard<std::mutex>&, const WAVEHDR& header) {
  WORD blockAlign = m_wave.GetWaveFormat().nBlockAlign;
  if (blockAlign == 0) return std::nullopt;
  std::optional<CSampleBlock> chunk(std::in_place);
  if (!chunk->CopyData(reinterpret_cast<const BYTE*>(header.lpData), header.dwBytesRecorded / blockAlign, blockAlign)) {
    // Out of memory ends the capture; what was kept so far stays.
    m_outOfMemory = true;
    m_stopping = true;
    return std::nullopt;
  }
  if (chunk->GetCount() == 0) return std::nullopt;
  return chunk;
}

bool CWaveCapture::PauseDevice() {
  if (m_device == nullptr) return true;
  if (waveInStop(m_device) != MMSYSERR_NOERROR) return false;
  // A pause may be long: what came before it goes to the disk now.
  if (m_writer) m_writer->SyncSoon();
  return true;
}

bool CWaveCapture::ResumeDevice() {
  if (m_device == nullptr) return true;
  return waveInStart(m_device) == MMSYSERR_NOERROR;
}

bool CWaveCapture::ResetDevice() {
  if (m_device == nullptr) return true;
  bool wasCapturing;
  {
    std::lock_guard lock(m_mutex);
    wasCapturing = !m_stopping;
    m_stopping = true;
  }
  // Gives a callback that is under way the time to finish before the
  // buffers are pulled back. Once the flag was up already, every callback
  // since has seen it.
  if (wasCapturing) Sleep(kResetSettleMs);
  if (waveInReset(m_device) != MMSYSERR_NOERROR) return false;
  {
    std::lock_guard lock(m_mutex);
    m_keptAtReset = m_keptBytes;
  }
  if (m_writer) m_writer->SyncSoon();
  return true;
}

bool CWaveCapture::CloseDevice() {
  if (m_device == nullptr) return true;
  if (!ResetDevice()) return false;
  if (waveInClose(m_device) != MMSYSERR_NOERROR) return false;
  m_device = nullptr;
  FinishWriting();
  return true;
}

void CWaveCapture::FinishWriting() {
  if (!m_writer) return;
  m_writer->Finish();
  std::lock_guard lock(m_mutex);
  m_finishedStop = m_writer->GetStop();
  m_writer.reset();
}

void CWaveCapture::ReleaseRecording() {
  FinishWriting();
  if (!m_file) return;
  // A file without audio holds nothing to recover.
  if (!m_file->IsSaved() && m_file->GetDataSize() == 0)
    static_cast<void>(m_file->Remove());  // one that stays is passed over, for it holds no audio
  else
    m_file->Close();
  m_file.reset();
}

bool CWaveCapture::IsCapturing() const {
  std::lock_guard lock(m_mutex);
  if (m_currentHeader != 0 && m_currentHeader != 1) return false;
  DWORD flags = LoadFlags(const_cast<WAVEHDR&>(m_headers[m_currentHeader]));
  if (flags == 0) return false;
  return (flags & WHDR_DONE) == 0;
}

std::int64_t CWaveCapture::GetBytePosition() const {
  if (m_device == nullptr) return -1;
  MMTIME time{};
  time.wType = TIME_BYTES;
  if (waveInGetPosition(m_device, &time, sizeof(MMTIME)) != MMSYSERR_NOERROR) return -1;
  std::lock_guard lock(m_mutex);
  return WidenBytePosition(time.u.cb, m_keptBytes - m_keptAtReset);
}

std::optional<CWave> CWaveCapture::AssembleRecording() {
  if (!m_file) {
    std::lock_guard lock(m_mutex);
    return std::optional<CWave>(m_wave);
  }
  auto read = [](const CWaveFileWriter& file) -> std::optional<CWave> {
    const WAVEFORMATEX& format = file.GetFormat();
    const std::uint64_t bytes = file.GetDataSize();
    const std::uint64_t frames = bytes / format.nBlockAlign;
    if (frames > std::numeric_limits<DWORD>::max()) return std::nullopt;
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[bytes]);
    if (!data || file.ReadData(0, data.get(), bytes) != 0) return std::nullopt;
    CWave wave;
    wave.SetPcmFormat(format.nChannels, format.nSamplesPerSec, format.wBitsPerSample);
    wave.AttachData(std::move(data), static_cast<DWORD>(frames));
    return wave;
  };
  return m_writer ? m_writer->WithWrittenFile(read) : read(*m_file);
}

void CWaveCapture::SaveRecording(const std::string& fileName) {
  if (!HasRecording()) CFileError::ThrowInvalidFile(fileName);
  FinishWriting();
  m_file->SaveAs(fileName);
}

CWaveCapture::WriteStop CWaveCapture::GetWriteStop() const { return m_writer ? m_writer->GetStop() : m_finishedStop; }

std::int64_t CWaveCapture::GetSecondsLeftOnDisk() const { return m_writer ? m_writer->GetSecondsLeft() : -1; }
