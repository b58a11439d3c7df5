// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/WaveRecord.h"

#include "capture/RecoveryFolder.h"

#include <cerrno>
#include <cstdio>

namespace {

// Takes a recording from its format to a saved file. SetFormat stores three numbers, which
// StartRecording and FindStartObstacle turn into a PCM format and try on the device; from then on
// the capture engine does the work. Device and file errors are both mapped to a StartFailure. A
// buffer of 4096 bytes lasts about 23 ms at 44100 Hz, stereo, 16 bits, and 512 ms at 8000 Hz,
// mono, 8 bits.
constexpr DWORD kCaptureBufferBytes = 4096;

// The test the recorder has always used for "the file is there".
bool CanOpenForReading(const std::string& fileName) {
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

WaveRecord::StartFailure FailureOfDevice(MMRESULT result) {
  switch (result) {
    case MMSYSERR_NODRIVER:
      return WaveRecord::StartFailure::noServer;
    case MMSYSERR_BADDEVICEID:
      return WaveRecord::StartFailure::sourceMissing;
    default:
      return WaveRecord::StartFailure::refused;
  }
}

WaveRecord::StartFailure FailureOfFile(int error) {
  // StartCapture failed although the file was made, so the device is what refused.
  if (error == 0) return WaveRecord::StartFailure::refused;
  return error == ENOSPC || error == EDQUOT ? WaveRecord::StartFailure::diskFull
                                            : WaveRecord::StartFailure::folderNotWritable;
}

}  // namespace

bool WaveRecord::StartRecording() {
  m_wave.SetPcmFormat(static_cast<WORD>(m_channels), static_cast<DWORD>(m_samplesPerSec),
                      static_cast<WORD>(m_bitsPerSample));
  // Asked before the engine is touched: SetCaptureFormat empties its wave and OpenDevice closes
  // any open device, so a refused format leaves both alone.
  if (const MMRESULT query = m_device.QueryFormat(m_wave); query != MMSYSERR_NOERROR) {
    m_startFailure = FailureOfDevice(query);
    return false;
  }
  m_capture.SetCaptureFormat(m_wave.GetWaveFormat());
  m_capture.SetDeviceId(m_device.GetDeviceId());
  if (!m_capture.OpenDevice()) {
    m_startFailure = FailureOfDevice(m_capture.GetOpenResult());
    return false;
  }
  if (!m_capture.StartCapture(kCaptureBufferBytes)) {
    m_startFailure = FailureOfFile(m_capture.GetFileError());
    return false;
  }
  m_startFailure = StartFailure::none;
  return true;
}

// Makes StartRecording's checks without opening the device or creating a recording file, and
// leaves m_startFailure as it was.
WaveRecord::StartFailure WaveRecord::FindStartObstacle() {
  m_wave.SetPcmFormat(static_cast<WORD>(m_channels), static_cast<DWORD>(m_samplesPerSec),
                      static_cast<WORD>(m_bitsPerSample));
  if (const MMRESULT query = m_device.QueryFormat(m_wave); query != MMSYSERR_NOERROR) return FailureOfDevice(query);
  // Multiplied in 64 bits. CheckRoom reports a full disk when the free space is no more than this,
  // the same limit StartCapture applies.
  const std::uint64_t lastSeconds =
      std::uint64_t{m_wave.GetWaveFormat().nAvgBytesPerSec} * CRecordingWriter::kStopSeconds;
  if (const int error = RecoveryFolder::CheckRoom(lastSeconds)) return FailureOfFile(error);
  return StartFailure::none;
}

bool WaveRecord::ContinueRecording() { return m_capture.ContinueOnNewDevice(); }

bool WaveRecord::IsRecording() const { return m_capture.IsCapturing(); }

bool WaveRecord::PauseRecording() { return m_capture.PauseDevice(); }

bool WaveRecord::ResumeRecording() { return m_capture.ResumeDevice(); }

bool WaveRecord::StopRecording() { return m_capture.ResetDevice(); }

bool WaveRecord::SetFormat(std::int32_t channels, std::int32_t samplesPerSec, std::int32_t bitsPerSample) {
  bool channelsOk = channels == 1 || channels == 2;
  // 48000 Hz is the native rate of most hardware and of PipeWire.
  bool rateOk = samplesPerSec == 8000 || samplesPerSec == 11025 || samplesPerSec == 22050 || samplesPerSec == 44100 ||
                samplesPerSec == 48000;
  bool bitsOk = bitsPerSample == 8 || bitsPerSample == 16;
  // All three values are checked before one is stored, so a refused call keeps the old format. A
  // new one takes effect at the next start.
  if (!channelsOk || !rateOk || !bitsOk) return false;
  m_channels = channels;
  m_samplesPerSec = samplesPerSec;
  m_bitsPerSample = bitsPerSample;
  return true;
}

bool WaveRecord::GetFormat(std::int32_t* channels, std::int32_t* samplesPerSec, std::int32_t* bitsPerSample) const {
  if (channels != nullptr) *channels = m_channels;
  if (samplesPerSec != nullptr) *samplesPerSec = m_samplesPerSec;
  if (bitsPerSample != nullptr) *bitsPerSample = m_bitsPerSample;
  return true;
}

bool WaveRecord::SaveToFile(const std::string& fileName, bool overwrite) {
  // Tested before the device is closed, so a refused overwrite does not interrupt the recording.
  if (CanOpenForReading(fileName) && !overwrite) return false;
  // Closing returns the last buffers, so the file holds the whole recording before it is saved.
  if (!m_capture.CloseDevice()) return false;
  m_capture.SaveRecording(fileName);
  return CanOpenForReading(fileName);
}

// Starts again from 0 after StopRecording, and is -1 once SaveToFile has closed the device.
std::int64_t WaveRecord::GetRecordedBytes() const { return m_capture.GetBytePosition(); }

bool WaveRecord::IsStoppedForDiskSpace() const { return m_capture.GetWriteStop() == CWaveCapture::WriteStop::diskFull; }
