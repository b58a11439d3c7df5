// SPDX-License-Identifier: GPL-3.0-or-later
// One piece of PCM audio: its 18-byte format and its frames, with the writer
// and reader of the canonical 44-byte-header RIFF/WAVE file.
//
// Not thread-safe: one owner uses a CWave at a time. File operations block
// and raise CFileError (wave/CFileError.h) on failure; nothing else throws
// except std::bad_alloc from the deep copies.
#pragma once

#include "platform/win32/win32_types.h"
#include "wave/CFile.h"
#include "wave/CSampleBlock.h"
#include "wave/CSerializable.h"

#include <memory>
#include <string>

class CWave : public CSerializable {
 public:
  // Registered under "CWave" with schema 1.
  static const CRuntimeClass classCWave;
  // Puts CWave into the class registry; calling it again changes nothing.
  static void RegisterRuntimeClass();

  // Format tag WAVE_FORMAT_PCM, every other format field 0, no data.
  CWave();
  CWave(const CWave& other);
  CWave& operator=(const CWave& other);
  CWave(CWave&& other) noexcept;
  CWave& operator=(CWave&& other) noexcept;
  ~CWave() override;

  const CRuntimeClass* GetRuntimeClass() const override;
  // Loading archive: ReadWaveFile on its file; storing: WriteWaveFile.
  void Serialize(CArchive& archive) override;

  // Sets a PCM format and empties the data (element size nBlockAlign).
  void SetPcmFormat(WORD channels, DWORD samplesPerSec, WORD bitsPerSample);
  WAVEFORMATEX GetWaveFormat() const { return m_format; }

  BYTE* GetData() const { return m_data.GetData(); }
  DWORD GetFrameCount() const { return m_data.GetCount(); }
  // The data's size in bytes: frame count × nBlockAlign.
  std::size_t GetDataSize() const { return m_data.GetByteSize(); }

  // Copies `count` frames of nBlockAlign bytes into the current block (see
  // CSampleBlock::CopyData). False when the memory cannot be had.
  [[nodiscard]] bool AttachData(const BYTE* frames, DWORD count);
  // Takes ownership of `frames`: count frames of nBlockAlign bytes.
  void AttachData(std::unique_ptr<BYTE[]> frames, DWORD count);
  // Hands the data to the caller and leaves no frames.
  std::unique_ptr<BYTE[]> ReleaseData() { return m_data.ReleaseData(); }

  // Writes the 44-byte header and the data at the file's position. A wave
  // without a format (no channels, rate or bits: one that never had
  // SetPcmFormat) or with more data than the RIFF sizes hold is refused with
  // the invalid-file error before anything is written.
  void WriteWaveFile(CFile& file) const;
  // Writes the file `fileName` completely or not at all: the data goes to a
  // new file beside it (CFile::Mode::replace) that replaces the target only
  // once complete. A device or a pipe is written in place. A wave that
  // WriteWaveFile refuses makes and empties no file.
  void SaveAs(const std::string& fileName) const;
  // Replaces format and data from a canonical WAV file at the file's
  // position; on failure both stay as they were.
  void ReadWaveFile(CFile& file);

 private:
  void RefuseUnwritable(const std::string& fileName) const;

  CSampleBlock m_data;
  WAVEFORMATEX m_format;
};
