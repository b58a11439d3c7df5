// SPDX-License-Identifier: GPL-3.0-or-later
// The capture engine: records PCM from a wave-input device, double-buffered
// with two capture headers, into a file of the recovery folder
// (capture/RecoveryFolder.h) that grows as the audio arrives. Each returned
// buffer's whole frames become a chunk that a writer thread appends to the
// file (capture/CRecordingWriter.h), so the recording is on the disk, not in
// memory, and survives a crash of the program.
//
// Threads: the owner calls the operations from one thread; OnBufferDone runs
// on the wave-input layer's callback thread. One lock guards the headers,
// the format and the counts; it is held briefly and never across a call
// that waits for the callback (waveInStop, waveInReset, waveInClose) or for
// the writer.
// Blocking: ResetDevice waits 10 ms when it stops a running capture, and
// for the device to return its buffers; PauseDevice and CloseDevice wait
// for the device too, CloseDevice and SaveRecording for the file as well.
// Memory: two buffers, and the chunks the writer has not yet written (at
// most CRecordingWriter::kMaxQueuedBytes). A chunk that cannot be allocated,
// or a disk that is full, ends the capture; what was kept stays.
//
// A device that failed (its server went away) leaves the recording as it
// was; ContinueOnNewDevice goes on with it on a device opened anew, into the
// same file, after silence as long as the sound it missed, so that the
// recording's timeline stays true.
#pragma once

#include "capture/CRecordingWriter.h"
#include "platform/winmm/wavein.h"
#include "wave/CSampleBlock.h"
#include "wave/CWave.h"
#include "wave/CWaveFileWriter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CWaveCapture {
 public:
  using WriteStop = CRecordingWriter::Stop;

  CWaveCapture();
  // Closes the device and the recording's file, which stays in the recovery
  // folder unless it was saved or holds no audio.
  ~CWaveCapture();
  CWaveCapture(const CWaveCapture&) = delete;
  CWaveCapture& operator=(const CWaveCapture&) = delete;

  // Takes channels, rate and bits of `format`; empties the engine wave.
  void SetCaptureFormat(const WAVEFORMATEX& format);
  void SetDeviceId(UINT deviceId);
  // Closes any open device (ignoring the result) and opens the device.
  [[nodiscard]] bool OpenDevice();
  // What the last waveInOpen answered.
  MMRESULT GetOpenResult() const { return m_openResult; }
  // Makes the new recording's file, then lets go of the previous recording
  // (its file stays in the recovery folder when it holds audio that was not
  // saved), queues two buffers of `bufferSize` bytes and starts the device.
  // False without a file for it, or when the disk holds no more than
  // CRecordingWriter::kStopSeconds of it: the previous recording is then
  // kept, and GetFileError tells why (ENOSPC for the full disk).
  [[nodiscard]] bool StartCapture(DWORD bufferSize);
  // errno of the last StartCapture that found no file; 0 after one that did.
  int GetFileError() const { return m_fileError; }
  // The recording's device failed: closes it, opens the device again and,
  // unless the recording is paused, writes silence for the time since the
  // last sound it got and captures on. False, with nothing changed, when
  // there is no recording to go on with or the device cannot be opened.
  [[nodiscard]] bool ContinueOnNewDevice();
  // The silence written for sound the recording missed.
  std::uint64_t GetSilenceBytes() const;
  // With no device open these three return true and do nothing.
  [[nodiscard]] bool PauseDevice();
  [[nodiscard]] bool ResumeDevice();
  // Stops re-queueing, waits 10 ms when that stopped a capture, then returns
  // every buffer.
  [[nodiscard]] bool ResetDevice();
  // The recording has not been saved and holds sound.
  bool HasUnsavedRecording() const;
  // Closes the device and deletes the recording's file: the recording is
  // gone. True when there is no file left.
  [[nodiscard]] bool DiscardRecording();
  // Closes the device and hands the recording's complete file to `save`,
  // which puts the recording in a file of the user's; once `save` returns
  // true the recording's file is deleted. False, with the recording kept,
  // without a recording, when the device cannot be closed or when `save`
  // returns false.
  [[nodiscard]] bool ExportRecording(const std::function<bool(const CWaveFileWriter& file)>& save);
  // ResetDevice, then closes; on failure the handle is kept. The file then
  // holds the whole recording.
  [[nodiscard]] bool CloseDevice();
  // The most recently queued header is with the device, not yet returned.
  bool IsCapturing() const;
  // The bytes the device has captured since it was opened or reset, counted
  // in 64 bits; -1 when no device is open or it fails.
  std::int64_t GetBytePosition() const;
  // The whole recording, read back from its file; nullopt when it cannot
  // be held in memory. Before any start: the engine wave's format, no data.
  std::optional<CWave> AssembleRecording();

  // A recording was started, and the device with it (it may hold no audio
  // yet). A start that failed before the device ran leaves none.
  bool HasRecording() const { return m_file && m_captureStarted; }
  // Puts the recording's file in the place of `fileName` (see
  // CWaveFileWriter::SaveAs); call it with the device closed. Raises
  // CFileError: when the file cannot be written, and with the invalid-file
  // cause without a recording (HasRecording), so that nothing is written.
  void SaveRecording(const std::string& fileName);
  // Why the recording's file stopped taking audio, if it did.
  WriteStop GetWriteStop() const;
  // Seconds of audio that the free space of the recording's disk still
  // holds while the recording is written; -1 otherwise.
  std::int64_t GetSecondsLeftOnDisk() const;

  // The wave-input callback (CALLBACK_FUNCTION); the engine is in the
  // header's dwUser.
  static void OnBufferDone(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

 private:
  [[nodiscard]] bool QueueNextBufferLocked(const std::lock_guard<std::mutex>& lock, HWAVEIN device);
  void HandleBufferDone(HWAVEIN device, WAVEHDR& header);
  // The header's whole frames; nullopt when the chunk cannot be allocated.
  std::optional<CSampleBlock> TakeChunkLocked(const std::lock_guard<std::mutex>& lock, const WAVEHDR& header);
  // Ends the writer thread; the file stays open for the save.
  void FinishWriting();
  // Lets go of the recording: see the destructor.
  void ReleaseRecording();
  // Stops re-queueing, waits 10 ms when that stopped a capture, then returns
  // every buffer; the position counts on.
  [[nodiscard]] bool ReturnBuffers();
  // Opens the device into `device`; the result is kept.
  [[nodiscard]] bool OpenNewDevice(HWAVEIN& device);
  // Queues the two buffers and starts the device.
  [[nodiscard]] bool StartDeviceLocked(const std::lock_guard<std::mutex>& lock);
  // Appends `bytes` of silence of the recording's format to its file.
  [[nodiscard]] bool WriteSilence(std::uint64_t bytes);

  mutable std::mutex m_mutex;
  bool m_stopping = true;
  // A chunk could not be allocated: nothing more is kept, so the recording
  // stays one unbroken piece.
  bool m_outOfMemory = false;
  HWAVEIN m_device = nullptr;
  // The recording's file, from StartCapture until the next one (or the
  // end), and its writer while the recording is written.
  std::unique_ptr<CWaveFileWriter> m_file;
  std::unique_ptr<CRecordingWriter> m_writer;
  WriteStop m_finishedStop = WriteStop::none;  // the writer's, once it ended
  bool m_captureStarted = false;
  // Bytes handed to the writer since the start (silence included), their
  // count at the last reset, which puts the position back to 0, and at the
  // last time the device's own count was 0 (open, reset, a new device).
  std::uint64_t m_keptBytes = 0;
  std::uint64_t m_keptAtReset = 0;
  std::uint64_t m_keptAtDeviceZero = 0;
  std::uint64_t m_silenceBytes = 0;
  // When the last buffer came back, and when the owner paused (none while it
  // runs): the sound a failed device missed is what came between.
  std::chrono::steady_clock::time_point m_lastBufferAt;
  std::optional<std::chrono::steady_clock::time_point> m_pausedAt;
  std::chrono::steady_clock::duration m_pausedFor{};  // paused since the last buffer
  MMRESULT m_openResult = MMSYSERR_NOERROR;
  int m_fileError = 0;
  int m_currentHeader = -1;
  DWORD m_bufferSize = 0;
  WAVEHDR m_headers[2]{};
  // The data blocks of the headers; lpData points into them.
  std::unique_ptr<char[]> m_headerData[2];
  CWave m_wave;
  UINT m_deviceId = 0;
};

// The device's 32-bit byte count, which wraps at 4 GiB, widened to 64 bits
// by `keptBytes`, the bytes kept since the same open or reset: the device's
// count runs ahead of those by at most the buffers it still holds.
std::int64_t WidenBytePosition(DWORD devicePosition, std::uint64_t keptBytes);
