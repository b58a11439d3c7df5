// The recorder component "录音": chooses the format, starts, pauses, resumes
// and stops a recording into memory, and saves it as a PCM WAV file.
//
// Threads: every operation is called from one thread, the window's; the
// engine's buffer handling runs on the wave-input layer's callback thread.
// Blocking: StartRecording, StopRecording and SaveToFile wait for the device
// (StopRecording at least 10 ms); SaveToFile also writes the file.
// Results are plain values; the only exception is CFileError
// (wave/CFileError.h) out of SaveToFile when the file cannot be written.
#pragma once

#include "capture/CWaveCapture.h"
#include "capture/CWaveInDevice.h"
#include "wave/CWave.h"

#include <cstdint>
#include <string>

class WaveRecord {
 public:
  WaveRecord() = default;
  WaveRecord(const WaveRecord&) = delete;
  WaveRecord& operator=(const WaveRecord&) = delete;

  // Opens the device with the triple's format and starts a new recording;
  // the previous one is discarded. False when the device refuses the format
  // (nothing is opened then) or any device call fails.
  bool StartRecording();
  // The engine has a buffer with the device waiting to be filled.
  bool IsRecording() const;
  bool PauseRecording();
  bool ResumeRecording();
  // Every buffer comes back with what it holds; the device stays open.
  bool StopRecording();

  // Channels 1 or 2, 8000, 11025, 22050, 44100 or 48000 Hz, 8 or 16 bits:
  // stored for the next StartRecording (true). Anything else: nothing stored.
  bool SetFormat(std::int32_t channels, std::int32_t samplesPerSec, std::int32_t bitsPerSample);
  // Writes each field of the triple whose pointer is not null. Always true.
  bool GetFormat(std::int32_t* channels, std::int32_t* samplesPerSec, std::int32_t* bitsPerSample) const;

  // Stops and closes the device and writes the recording to `fileName`.
  // False when the file exists and `overwrite` is false (nothing touched),
  // when the device cannot be closed, or when the recording cannot be
  // joined in memory. Raises CFileError when the file cannot be written; an
  // existing file is then left as it was.
  bool SaveToFile(const std::string& fileName, bool overwrite);
  // The two values of `overwrite`, so that a call says which it means.
  static constexpr bool kReplaceExisting = true;
  static constexpr bool kKeepExisting = false;
  // Bytes the device has captured, or -1 while no device is open.
  std::int32_t GetRecordedBytes() const;

 private:
  CWave m_wave;
  CWaveCapture m_capture;
  CWaveInDevice m_device;
  std::int32_t m_channels = 1;
  std::int32_t m_samplesPerSec = 8000;
  std::int32_t m_bitsPerSample = 16;
};
