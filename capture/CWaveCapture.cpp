// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CWaveCapture.h"

#include "capture/RecoveryFolder.h"
#include "platform/win32/win32_debug.h"
#include "platform/win32/win32_sync.h"
#include "wave/CFileError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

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
  HWAVEIN device = nullptr;
  if (!OpenNewDevice(device)) return false;
  m_device = device;
  return true;
}

bool CWaveCapture::OpenNewDevice(HWAVEIN& device) {
  WAVEFORMATEX format;
  {
    std::lock_guard lock(m_mutex);
    format = m_wave.GetWaveFormat();
  }
  m_openResult = waveInOpen(&device, m_deviceId, &format, reinterpret_cast<DWORD_PTR>(&CWaveCapture::OnBufferDone), 0,
                            CALLBACK_FUNCTION);
  return m_openResult == MMSYSERR_NOERROR;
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
    m_fileError = error;
    return false;
  }
  // A disk that holds no more than the writer's last seconds would stop the
  // recording at once.
  auto writer = std::make_unique<CRecordingWriter>(*file, format.nAvgBytesPerSec);
  if (writer->GetStop() != WriteStop::none) {
    writer.reset();
    if (const int error = file->Remove())
      DebugTrace("capture", "the refused recording's file stays: %s: %s", file->GetPath().c_str(),
                 std::strerror(error));
    m_fileError = ENOSPC;
    return false;
  }
  m_fileError = 0;
  ReleaseRecording();
  m_captureStarted = false;
  m_file = std::move(file);
  {
    std::lock_guard lock(m_mutex);
    m_writer = std::move(writer);
    m_finishedStop = WriteStop::none;
    m_outOfMemory = false;
    m_keptBytes = 0;
    m_keptAtReset = 0;
    m_keptAtDeviceZero = 0;
    m_silenceBytes = 0;
    m_pausedAt.reset();
    m_pausedFor = {};
    m_wave.SetPcmFormat(format.nChannels, format.nSamplesPerSec, format.wBitsPerSample);
    m_bufferSize = bufferSize;
    if (!StartDeviceLocked(lock)) return false;
  }
  m_captureStarted = waveInStart(m_device) == MMSYSERR_NOERROR;
  return m_captureStarted;
}

bool CWaveCapture::StartDeviceLocked(const std::lock_guard<std::mutex>& lock) {
  m_stopping = false;
  m_lastBufferAt = std::chrono::steady_clock::now();
  for (int i = 0; i < 2; ++i) {
    m_headerData[i].reset();
    m_headers[i].lpData = nullptr;
  }
  m_currentHeader = 1;
  return QueueNextBufferLocked(lock, m_device) && QueueNextBufferLocked(lock, m_device);
}

bool CWaveCapture::ContinueOnNewDevice() {
  if (!HasRecording() || m_device == nullptr || !m_writer || m_writer->GetStop() != WriteStop::none) return false;
  // The new device first: without one the recording stays as it is.
  HWAVEIN fresh = nullptr;
  if (!OpenNewDevice(fresh)) return false;
  if (!ReturnBuffers()) {
    waveInClose(fresh);
    return false;
  }
  if (waveInClose(m_device) != MMSYSERR_NOERROR) DebugTrace("capture", "the failed device stays open");
  m_device = fresh;
  std::uint64_t missed = 0;
  bool paused;
  {
    std::lock_guard lock(m_mutex);
    paused = m_pausedAt.has_value();
    const auto end = m_pausedAt.value_or(std::chrono::steady_clock::now());
    const auto gone = end - m_lastBufferAt - m_pausedFor;
    const WAVEFORMATEX& format = m_wave.GetWaveFormat();
    if (gone.count() > 0 && format.nBlockAlign != 0) {
      const auto frames = static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(gone).count() * format.nSamplesPerSec / 1000000);
      missed = frames * format.nBlockAlign;
    }
  }
  if (!WriteSilence(missed)) return false;
  {
    std::lock_guard lock(m_mutex);
    m_keptAtDeviceZero = m_keptBytes;
    m_pausedFor = {};
    if (paused) m_pausedAt = std::chrono::steady_clock::now();
    if (!StartDeviceLocked(lock)) return false;
  }
  return paused || waveInStart(m_device) == MMSYSERR_NOERROR;
}

bool CWaveCapture::WriteSilence(std::uint64_t bytes) {
  WAVEFORMATEX format;
  {
    std::lock_guard lock(m_mutex);
    format = m_wave.GetWaveFormat();
  }
  const BYTE silence = format.wBitsPerSample == 8 ? 0x80 : 0;
  // A second at a time, so that a long gap needs no more memory than that.
  const std::uint64_t piece = format.nAvgBytesPerSec - format.nAvgBytesPerSec % format.nBlockAlign;
  for (std::uint64_t left = bytes; left > 0;) {
    const auto length = static_cast<DWORD>(std::min(left, piece));
    std::vector<BYTE> data(length, silence);
    CSampleBlock chunk;
    if (!chunk.CopyData(data.data(), length / format.nBlockAlign, format.nBlockAlign) ||
        !m_writer->Push(std::move(chunk)))
      return false;
    std::lock_guard lock(m_mutex);
    m_keptBytes += length;
    m_silenceBytes += length;
    left -= length;
  }
  return true;
}

std::uint64_t CWaveCapture::GetSilenceBytes() const {
  std::lock_guard lock(m_mutex);
  return m_silenceBytes;
}

bool CWaveCapture::HasUnsavedRecording() const {
  if (!HasRecording() || m_file->IsSaved()) return false;
  if (GetBytePosition() > 0) return true;
  std::lock_guard lock(m_mutex);
  return m_keptBytes > 0;
}

bool CWaveCapture::ExportRecording(const std::function<bool(const CWaveFileWriter& file)>& save) {
  if (!HasRecording() || !CloseDevice()) return false;
  FinishWriting();
  if (!save(*m_file)) return false;
  return DiscardRecording();
}

bool CWaveCapture::DiscardRecording() {
  if (!CloseDevice()) return false;
  FinishWriting();
  if (m_file) {
    if (int error = m_file->Remove()) {
      DebugTrace("capture", "the discarded recording stays: %s: %s", m_file->GetPath().c_str(), std::strerror(error));
      return false;
    }
    m_file.reset();
  }
  m_captureStarted = false;
  return true;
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
  m_lastBufferAt = std::chrono::steady_clock::now();
  m_pausedFor = {};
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
  {
    std::lock_guard lock(m_mutex);
    if (!m_pausedAt) m_pausedAt = std::chrono::steady_clock::now();
  }
  if (waveInStop(m_device) != MMSYSERR_NOERROR) return false;
  // A pause may be long: what came before it goes to the disk now.
  if (m_writer) m_writer->SyncSoon();
  return true;
}

bool CWaveCapture::ResumeDevice() {
  if (m_device == nullptr) return true;
  {
    // A device that failed meanwhile refuses to start: the time from here
    // on is missed sound all the same.
    std::lock_guard lock(m_mutex);
    if (m_pausedAt) m_pausedFor += std::chrono::steady_clock::now() - *m_pausedAt;
    m_pausedAt.reset();
  }
  return waveInStart(m_device) == MMSYSERR_NOERROR;
}

bool CWaveCapture::ResetDevice() {
  if (m_device == nullptr) return true;
  if (!ReturnBuffers()) return false;
  {
    std::lock_guard lock(m_mutex);
    m_keptAtReset = m_keptBytes;
    m_keptAtDeviceZero = m_keptBytes;
  }
  if (m_writer) m_writer->SyncSoon();
  return true;
}

bool CWaveCapture::ReturnBuffers() {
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
  return waveInReset(m_device) == MMSYSERR_NOERROR;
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
  // A header prepared but refused (by a device that failed) is not with it.
  const DWORD flags = LoadFlags(const_cast<WAVEHDR&>(m_headers[m_currentHeader]));
  return (flags & WHDR_INQUEUE) != 0 && (flags & WHDR_DONE) == 0;
}

std::int64_t CWaveCapture::GetBytePosition() const {
  if (m_device == nullptr) return -1;
  MMTIME time{};
  time.wType = TIME_BYTES;
  if (waveInGetPosition(m_device, &time, sizeof(MMTIME)) != MMSYSERR_NOERROR) return -1;
  std::lock_guard lock(m_mutex);
  return static_cast<std::int64_t>(m_keptAtDeviceZero - m_keptAtReset) +
         WidenBytePosition(time.u.cb, m_keptBytes - m_keptAtDeviceZero);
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
