// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/CWave.h"

#include "wave/CArchive.h"
#include "wave/CClassRegistry.h"
#include "wave/CFileError.h"
#include "wave/SaveTarget.h"
#include "wave/WaveHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = WaveHeader::kCanonicalSize;

WORD GetLE16(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

DWORD GetLE32(const BYTE* at) {
  return DWORD{at[0]} | (DWORD{at[1]} << 8) | (DWORD{at[2]} << 16) | (DWORD{at[3]} << 24);
}

std::unique_ptr<CSerializable> CreateWave() { return std::make_unique<CWave>(); }

WAVEFORMATEX NewFormat() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  return format;
}

}  // namespace

const CRuntimeClass CWave::classCWave{"CWave", 1, &CreateWave};

void CWave::RegisterRuntimeClass() {
  // Only CWave registers its name, and again is harmless: this cannot be
  // refused.
  static_cast<void>(CClassRegistry::Register(classCWave));
}

CWave::CWave() : m_format(NewFormat()) {}

CWave::CWave(const CWave& other) : m_format(other.m_format) {
  std::size_t bytes = other.m_data.GetByteSize();
  std::unique_ptr<BYTE[]> copy(new BYTE[bytes]);
  if (bytes > 0) std::memcpy(copy.get(), other.m_data.GetData(), bytes);
  m_data.AdoptData(std::move(copy), other.m_data.GetCount(), other.m_data.GetElementSize());
}

CWave& CWave::operator=(const CWave& other) {
  if (this != &other) {
    CWave copy(other);
    *this = std::move(copy);
  }
  return *this;
}

CWave::CWave(CWave&& other) noexcept : m_format(other.m_format) {
  DWORD count = other.m_data.GetCount();
  DWORD elementSize = other.m_data.GetElementSize();
  m_data.AdoptData(other.m_data.ReleaseData(), count, elementSize);
}

CWave& CWave::operator=(CWave&& other) noexcept {
  if (this != &other) {
    m_format = other.m_format;
    DWORD count = other.m_data.GetCount();
    DWORD elementSize = other.m_data.GetElementSize();
    m_data.AdoptData(other.m_data.ReleaseData(), count, elementSize);
  }
  return *this;
}

CWave::~CWave() = default;

const CRuntimeClass* CWave::GetRuntimeClass() const { return &classCWave; }

void CWave::Serialize(CArchive& archive) {
  if (archive.IsLoading())
    ReadWaveFile(archive.GetFile());
  else
    WriteWaveFile(archive.GetFile());
}

void CWave::SetPcmFormat(WORD channels, DWORD samplesPerSec, WORD bitsPerSample) {
  m_format.wFormatTag = WAVE_FORMAT_PCM;
  m_format.nChannels = channels;
  m_format.nSamplesPerSec = samplesPerSec;
  m_format.wBitsPerSample = bitsPerSample;
  m_format.nBlockAlign = static_cast<WORD>(DWORD{channels} * bitsPerSample / 8);
  m_format.nAvgBytesPerSec = DWORD{channels} * bitsPerSample * samplesPerSec / 8;
  m_data.AdoptData(nullptr, 0, m_format.nBlockAlign);
}

bool CWave::AttachData(const BYTE* frames, DWORD count) { return m_data.CopyData(frames, count, m_format.nBlockAlign); }

void CWave::AttachData(std::unique_ptr<BYTE[]> frames, DWORD count) {
  m_data.AdoptData(std::move(frames), count, m_format.nBlockAlign);
}

void CWave::WriteWaveFile(CFile& file) const {
  RefuseUnwritable(file.GetFileName());
  std::size_t dataSize = std::size_t{m_data.GetCount()} * m_format.nBlockAlign;
  const auto header = WaveHeader::Canonical(m_format, static_cast<DWORD>(dataSize));

  // The header goes out with the start of the data, so that every later
  // write begins on a megabyte boundary of the file: the page cache then
  // takes whole large pages, and the save runs about a third faster than
  // writing the data from offset 44 in one piece.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  const BYTE* next = m_data.GetData();
  std::size_t first = std::min(dataSize, kPiece - kHeaderSize);
  file.Write(header.data(), header.size(), next, first);
  next += first;
  for (std::size_t left = dataSize - first; left > 0;) {
    std::size_t piece = std::min(left, kPiece);
    file.Write(next, piece);
    next += piece;
    left -= piece;
  }
}

void CWave::RefuseUnwritable(const std::string& fileName) const {
  // A wave that was never given a format is no recording: a file of it
  // would claim 0 channels. Beyond the data limit the RIFF size no longer
  // fits its 32 bits.
  if (!WaveHeader::IsWritableFormat(m_format) || GetDataSize() > WaveHeader::kRiffDataLimit)
    CFileError::ThrowInvalidFile(fileName);
}

void CWave::SaveAs(const std::string& fileName) const {
  // Refused before anything is opened, so no file is made or emptied.
  RefuseUnwritable(fileName);
  const SaveTarget target = ResolveSaveTarget(fileName);
  if (target.inPlace) {
    CFile file(fileName, CFile::Mode::write);
    WriteWaveFile(file);
    file.Close();
    return;
  }
  // The errors name the file as the caller did.
  try {
    CFile file(target.path, CFile::Mode::replace);
    WriteWaveFile(file);
    file.Close();
  } catch (const CFileError& error) {
    throw CFileError(error.GetCause(), error.GetOsError(), fileName);
  }
}

void CWave::ReadWaveFile(CFile& file) {
  const std::string& name = file.GetFileName();
  BYTE header[kHeaderSize];
  std::size_t got = file.Read(header, sizeof header);
  if (got < sizeof header || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVEfmt ", 8) != 0 ||
      std::memcmp(header + 36, "data", 4) != 0)
    CFileError::ThrowInvalidFile(name);

  // The format chunk size is not used: the canonical layout has exactly 16
  // format bytes, and anything longer has already failed the "data" test.
  WAVEFORMATEX format{};
  format.wFormatTag = GetLE16(header + 20);
  format.nChannels = GetLE16(header + 22);
  format.nSamplesPerSec = GetLE32(header + 24);
  format.nAvgBytesPerSec = GetLE32(header + 28);
  format.nBlockAlign = GetLE16(header + 32);
  format.wBitsPerSample = GetLE16(header + 34);
  format.cbSize = 0;
  DWORD dataSize = GetLE32(header + 40);
  if (format.nBlockAlign == 0) CFileError::ThrowInvalidFile(name);

  long long remaining = file.GetRemainingLength();
  if (remaining >= 0 && dataSize > remaining) CFileError::ThrowInvalidFile(name);
  DWORD frames = dataSize / format.nBlockAlign;
  std::size_t kept = std::size_t{frames} * format.nBlockAlign;

  std::unique_ptr<BYTE[]> data;
  if (remaining >= 0) {
    // The length is known to be there, so the block is never larger than
    // the file.
    data.reset(new (std::nothrow) BYTE[kept]);
    if (!data) throw CFileError(CFileError::generic, ENOMEM, name);
    if (file.Read(data.get(), kept) != kept) CFileError::ThrowInvalidFile(name);
  } else {
    // A stream without a length: grow with what actually arrives.
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<BYTE> bytes;
    while (bytes.size() < kept) {
      std::size_t piece = std::min(kPiece, kept - bytes.size());
      std::size_t at = bytes.size();
      bytes.resize(at + piece);
      std::size_t read = file.Read(bytes.data() + at, piece);
      if (read != piece) CFileError::ThrowInvalidFile(name);
    }
    data.reset(new (std::nothrow) BYTE[kept]);
    if (!data) throw CFileError(CFileError::generic, ENOMEM, name);
    if (kept > 0) std::memcpy(data.get(), bytes.data(), kept);
  }
  // The bytes of a trailing partial frame are passed over, not kept.
  long long partial = static_cast<long long>(dataSize - kept);
  if (file.Skip(partial) != partial) CFileError::ThrowInvalidFile(name);

  m_format = format;
  m_data.AdoptData(std::move(data), frames, format.nBlockAlign);
}
