// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder component "录音": chooses the format, starts, pauses, resumes
// and stops a recording, which goes to a file of the recovery folder as it
// arrives (capture/CWaveCapture.h), and saves it as a PCM WAV file.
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
  // What kept the last StartRecording from starting a recording.
  enum class StartFailure {
    none,
    noServer,           // no sound server answers
    sourceMissing,      // the device, or the source it records from, is not there
    refused,            // the device refused the format or a call
    folderNotWritable,  // no file can be made in the recovery folder
    diskFull,           // the disk holds no more than CRecordingWriter::kStopSeconds of audio
  };

  WaveRecord() = default;
  WaveRecord(const WaveRecord&) = delete;
  WaveRecord& operator=(const WaveRecord&) = delete;

  // Opens the device with the triple's format and starts a new recording;
  // the previous one is let go (its file stays in the recovery folder when
  // it was not saved). False when the device refuses the format (nothing is
  // opened then), when no file can be made for it, or when any device call
  // fails.
  [[nodiscard]] bool StartRecording();
  StartFailure GetStartFailure() const { return m_startFailure; }
  // What would keep a StartRecording from starting now, the device and the
  // recovery folder asked without starting anything: none once a start
  // would succeed. Blocks while they answer.
  StartFailure FindStartObstacle();
  // The recording's device failed (its server went away): goes on with the
  // same recording on the device opened again, after silence as long as the
  // sound it missed (see CWaveCapture::ContinueOnNewDevice); a paused
  // recording stays paused. False, with nothing changed, when there is none
  // to go on with or the device cannot be opened yet.
  bool ContinueRecording();
  // The silence that ContinueRecording wrote for missed sound, in bytes.
  std::uint64_t GetSilenceBytes() const { return m_capture.GetSilenceBytes(); }
  // The engine has a buffer with the device waiting to be filled.
  bool IsRecording() const;
  [[nodiscard]] bool PauseRecording();
  [[nodiscard]] bool ResumeRecording();
  // Every buffer comes back with what it holds; the device stays open.
  [[nodiscard]] bool StopRecording();

  // Channels 1 or 2, 8000, 11025, 22050, 44100 or 48000 Hz, 8 or 16 bits:
  // stored for the next StartRecording (true). Anything else: nothing stored.
  [[nodiscard]] bool SetFormat(std::int32_t channels, std::int32_t samplesPerSec, std::int32_t bitsPerSample);
  // Writes each field of the triple whose pointer is not null. Always true.
  bool GetFormat(std::int32_t* channels, std::int32_t* samplesPerSec, std::int32_t* bitsPerSample) const;

  // Stops and closes the device and puts the recording's file in the place
  // of `fileName`: by rename on the same file system, else by a copy. False
  // when the file exists and `overwrite` is false (nothing touched), or when
  // the device cannot be closed. Raises CFileError when the file cannot be
  // written (an existing file is then left as it was, and the recording
  // stays to be saved elsewhere), and with the invalid-file cause when no
  // recording was ever started, which writes nothing.
  [[nodiscard]] bool SaveToFile(const std::string& fileName, bool overwrite);
  // The two values of `overwrite`, so that a call says which it means.
  static constexpr bool kReplaceExisting = true;
  static constexpr bool kKeepExisting = false;
  // Bytes the device has captured, in 64 bits, or -1 while no device is
  // open.
  std::int64_t GetRecordedBytes() const;

  // A recording was started and can be saved.
  bool HasRecording() const { return m_capture.HasRecording(); }
  // One that holds sound and was not saved: what a new recording or the end
  // of the program would leave behind.
  bool HasUnsavedRecording() const { return m_capture.HasUnsavedRecording(); }
  // Stops, closes the device and deletes the recording's file; true when it
  // is gone.
  [[nodiscard]] bool DiscardRecording() { return m_capture.DiscardRecording(); }
  // Stops, closes the device and hands the recording's complete file to
  // `save`, which writes the recording into a file of the user's (another
  // type, say); once `save` returns true the recording's file is deleted.
  // False, the recording kept, when there is none, the device cannot be
  // closed, or `save` returns false.
  [[nodiscard]] bool ExportRecording(const std::function<bool(const CWaveFileWriter& file)>& save) {
    return m_capture.ExportRecording(save);
  }
  // The recording stopped taking audio because its disk was full, or had
  // CWaveCapture's few seconds left: what it holds stays to be saved.
  bool IsStoppedForDiskSpace() const;
  // Seconds of audio the free space of the recording's disk still holds
  // while it records (measured about once a second); -1 otherwise.
  std::int64_t GetSecondsLeftOnDisk() const { return m_capture.GetSecondsLeftOnDisk(); }

 private:
  CWave m_wave;
  CWaveCapture m_capture;
  CWaveInDevice m_device;
  std::int32_t m_channels = 1;
  std::int32_t m_samplesPerSec = 8000;
  std::int32_t m_bitsPerSample = 16;
  StartFailure m_startFailure = StartFailure::none;
};
