// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CWaveMonitor.h"

#include "platform/win32/win32_sync.h"

#include <pthread.h>

namespace {

DWORD LoadFlags(WAVEHDR& header) { return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire); }
void StoreFlags(WAVEHDR& header, DWORD flags) {
  std::atomic_ref<DWORD>(header.dwFlags).store(flags, std::memory_order_release);
}

constexpr UINT kMonitorDevice = 0;
constexpr DWORD kBlockBytes = CWaveMonitor::kSampleCount * sizeof(std::int16_t);

}  // namespace

CWaveMonitor::~CWaveMonitor() { CloseMonitorDevice(); }

void CWaveMonitor::OpenMonitorDevice() {
  CloseMonitorDevice();
  if (waveInGetNumDevs() == 0) return;
  m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_event == nullptr) return;
  m_stop = 0;
  // The header is ready before the thread can look at it.
  m_header = WAVEHDR{};
  m_header.lpData = reinterpret_cast<LPSTR>(m_samples.data());
  m_header.dwBufferLength = kBlockBytes;
  m_thread = std::thread(&CWaveMonitor::RunMonitorThread, this, m_event);

  m_format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, kSamplesPerSec, kSamplesPerSec * 2, 2, 16, 0};
  HWAVEIN device = nullptr;
  if (waveInOpen(&device, kMonitorDevice, &m_format, reinterpret_cast<DWORD_PTR>(m_event), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR)
    return;
  m_device = device;
  if (waveInPrepareHeader(device, &m_header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
      LoadFlags(m_header) != WHDR_PREPARED)
    return;
  waveInAddBuffer(device, &m_header, sizeof(WAVEHDR));
}

bool CWaveMonitor::ResumeMonitorDevice() {
  const HWAVEIN device = m_device.load();
  return device != nullptr && waveInStart(device) == MMSYSERR_NOERROR;
}

bool CWaveMonitor::PauseMonitorDevice() {
  const HWAVEIN device = m_device.load();
  return device != nullptr && waveInStop(device) == MMSYSERR_NOERROR;
}

void CWaveMonitor::RunMonitorThread(HANDLE event) {
  // Named so that a debugger's thread list, and the tests, can find it.
  ::pthread_setname_np(::pthread_self(), kThreadName);
  // Every wake-up, the open notification included, looks whether the block
  // came back: signals of an auto-reset event can merge, so counting them
  // could leave the block with no one to re-queue it.
  while (m_stop.load() == 0) {
    if (WaitForSingleObject(event, INFINITE) != WAIT_OBJECT_0 || m_stop.load() != 0) break;
    RequeueMonitorBuffer(m_device.load());
  }
}

void CWaveMonitor::RequeueMonitorBuffer(HWAVEIN device) {
  if (device == nullptr || (LoadFlags(m_header) & WHDR_DONE) == 0) return;
  if (waveInUnprepareHeader(device, &m_header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return;
  PublishSamples();
  m_header.lpData = reinterpret_cast<LPSTR>(m_samples.data());
  m_header.dwBufferLength = kBlockBytes;
  StoreFlags(m_header, 0);
  // Queued only: whether the device captures is the owner's to say.
  waveInPrepareHeader(device, &m_header, sizeof(WAVEHDR));
  waveInAddBuffer(device, &m_header, sizeof(WAVEHDR));
  if (m_blockNotice) m_blockNotice();
}

void CWaveMonitor::PublishSamples() {
  for (std::uint32_t i = 0; i < kSampleCount; ++i) m_published[i].store(m_samples[i], std::memory_order_relaxed);
}

void CWaveMonitor::CloseMonitorDevice() {
  m_stop = 1;
  // An event of its own, valid until closed below: setting it cannot fail.
  if (m_event != nullptr) static_cast<void>(SetEvent(m_event));
  if (m_thread.joinable()) m_thread.join();
  HWAVEIN device = m_device.load();
  if (device != nullptr) {
    // Once reset, the device writes no more into the block.
    if (waveInReset(device) == MMSYSERR_NOERROR) PublishSamples();
    waveInStop(device);
    waveInClose(device);
  }
  m_device = nullptr;
  if (m_event != nullptr) {
    static_cast<void>(CloseHandle(m_event));  // its own, from OpenMonitorDevice
    m_event = nullptr;
  }
}

std::int16_t CWaveMonitor::GetSampleAt(std::uint32_t index) const {
  return m_published[index].load(std::memory_order_relaxed);
}
