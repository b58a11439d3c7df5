// The capture engine: records PCM from a wave-input device into a list of
// chunks in memory, double-buffered with two capture headers.
//
// Threads: the owner calls the operations from one thread; OnBufferDone runs
// on the wave-input layer's callback thread. One lock guards the chunks, the
// headers and the format; it is held briefly and never across a call that
// waits for the callback (waveInStop, waveInReset, waveInClose).
// Blocking: ResetDevice sleeps 10 ms and waits for the device to return its
// buffers; PauseDevice and CloseDevice wait for the device too.
// Memory: a chunk per returned buffer, about 1 % beyond the audio bytes. A
// chunk that cannot be allocated ends the capture; what was kept stays.
#pragma once

#include "platform/winmm/wavein.h"
#include "wave/CSampleBlock.h"
#include "wave/CWave.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class CWaveCapture {
 public:
  CWaveCapture();
  // Closes the device and frees the chunks and both data blocks.
  ~CWaveCapture();
  CWaveCapture(const CWaveCapture&) = delete;
  CWaveCapture& operator=(const CWaveCapture&) = delete;

  // Takes channels, rate and bits of `format`; empties the engine wave.
  void SetCaptureFormat(const WAVEFORMATEX& format);
  void SetDeviceId(UINT deviceId);
  // Closes any open device (ignoring the result) and opens the device.
  bool OpenDevice();
  // Discards the previous recording, queues two buffers of `bufferSize`
  // bytes and starts the device.
  bool StartCapture(DWORD bufferSize);
  // With no device open these three return true and do nothing.
  bool PauseDevice();
  bool ResumeDevice();
  // Stops re-queueing, waits 10 ms, then returns every buffer.
  bool ResetDevice();
  // ResetDevice, then closes; on failure the handle is kept.
  bool CloseDevice();
  // The most recently queued header is with the device, not yet returned.
  bool IsCapturing() const;
  // The device's byte count, or -1 when no device is open or it fails.
  std::int32_t GetBytePosition() const;
  // The whole recording, joined from the chunks, which stay; nullopt when
  // the joined block cannot be allocated. The joined block is handed over,
  // not copied: a second call joins the chunks again.
  std::optional<CWave> AssembleRecording();

  // The wave-input callback (CALLBACK_FUNCTION); the engine is in the
  // header's dwUser.
  static void OnBufferDone(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

 private:
  bool QueueNextBufferLocked(const std::lock_guard<std::mutex>& lock, HWAVEIN device);
  void HandleBufferDone(HWAVEIN device, WAVEHDR& header);
  // False when the chunk cannot be allocated.
  bool AppendChunkLocked(const std::lock_guard<std::mutex>& lock, const WAVEHDR& header);

  mutable std::mutex m_mutex;
  bool m_stopping = true;
  // A chunk could not be allocated: nothing more is kept, so the recording
  // stays one unbroken piece.
  bool m_outOfMemory = false;
  HWAVEIN m_device = nullptr;
  // Stored in place: one allocation per chunk, for its frames.
  std::deque<CSampleBlock> m_chunks;
  int m_currentHeader = -1;
  DWORD m_bufferSize = 0;
  WAVEHDR m_headers[2]{};
  // The data blocks of the headers; lpData points into them.
  std::unique_ptr<char[]> m_headerData[2];
  CWave m_wave;
  UINT m_deviceId = 0;
};
