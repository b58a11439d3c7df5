// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/WaveHeader.h"

#include "platform/win32/LittleEndian.h"

#include <atomic>
#include <cstring>

namespace WaveHeader {

namespace {

// RIFF size = data size + the 36 bytes of the canonical header after the
// RIFF size field; RF64's header has 36 bytes more (its ds64 chunk).
constexpr std::uint64_t kCanonicalRiffOverhead = kCanonicalSize - 8;
// 80 - 8 = 72, the header bytes that follow the RIFF size field.
constexpr std::uint64_t kRf64RiffOverhead = kRf64Size - 8;
constexpr DWORD kFormatChunkSize = 16;
constexpr DWORD kDs64ChunkSize = 28;
// What the 32-bit sizes of an RF64 file read: "look in ds64".
constexpr DWORD kSizeInDs64 = 0xFFFFFFFF;

// Atomic because the limit is shared by the whole process and a ScopedRiffDataLimit may change it
// while another thread reads it.
std::atomic<std::uint64_t> g_riffDataLimit{kRiffDataLimit};

// "fmt " with its size and the 16 format bytes: 24 bytes.
void PutFormatChunk(BYTE* at, const WAVEFORMATEX& format) {
  std::memcpy(at, "fmt ", 4);
  WriteLe32(at + 4, kFormatChunkSize);
  WriteLe16(at + 8, format.wFormatTag);
  WriteLe16(at + 10, format.nChannels);
  WriteLe32(at + 12, format.nSamplesPerSec);
  WriteLe32(at + 16, format.nAvgBytesPerSec);
  WriteLe16(at + 20, format.nBlockAlign);
  WriteLe16(at + 22, format.wBitsPerSample);
}

// `formatBytes` points past the chunk's 8-byte head, at the fields PutFormatChunk writes from `at
// + 8` on. Anything in the struct beyond these 16 bytes stays zero.
WAVEFORMATEX GetFormat(const BYTE* formatBytes) {
  WAVEFORMATEX format{};
  format.wFormatTag = ReadLe16(formatBytes);
  format.nChannels = ReadLe16(formatBytes + 2);
  format.nSamplesPerSec = ReadLe32(formatBytes + 4);
  format.nAvgBytesPerSec = ReadLe32(formatBytes + 8);
  format.nBlockAlign = ReadLe16(formatBytes + 12);
  format.wBitsPerSample = ReadLe16(formatBytes + 14);
  return format;
}

}  // namespace

std::array<BYTE, kCanonicalSize> Canonical(const WAVEFORMATEX& format, DWORD dataSize) {
  std::array<BYTE, kCanonicalSize> header{};
  std::memcpy(header.data(), "RIFF", 4);
  // The sum is made in 64 bits and then cut to 32, so the caller must keep `dataSize` within
  // kRiffDataLimit. 1000 data bytes give 1036; 4294967260 would give 2^32, stored as 0.
  WriteLe32(header.data() + 4, static_cast<DWORD>(dataSize + kCanonicalRiffOverhead));
  std::memcpy(header.data() + 8, "WAVE", 4);
  PutFormatChunk(header.data() + 12, format);
  std::memcpy(header.data() + 36, "data", 4);
  WriteLe32(header.data() + 40, dataSize);
  return header;
}

std::array<BYTE, kRf64Size> Rf64(const WAVEFORMATEX& format, std::uint64_t dataSize) {
  std::array<BYTE, kRf64Size> header{};
  BYTE* at = header.data();
  std::memcpy(at, "RF64", 4);
  WriteLe32(at + 4, kSizeInDs64);
  std::memcpy(at + 8, "WAVE", 4);
  std::memcpy(at + 12, "ds64", 4);
  WriteLe32(at + 16, kDs64ChunkSize);
  // For 1000 data bytes this is 1072, and the whole file has 1080.
  WriteLe64(at + 20, dataSize + kRf64RiffOverhead);
  WriteLe64(at + 28, dataSize);
  // PCM has no fact chunk; the frame count stands in its place.
  WriteLe64(at + 36, format.nBlockAlign == 0 ? 0 : dataSize / format.nBlockAlign);
  WriteLe32(at + 44, 0);  // no table of other chunks' sizes
  PutFormatChunk(at + 48, format);
  std::memcpy(at + 72, "data", 4);
  WriteLe32(at + 76, kSizeInDs64);
  return header;
}

// A nonzero nBlockAlign lets users of an accepted format divide by it. The format tag is not
// looked at, nor whether the fields agree with each other.
bool IsWritableFormat(const WAVEFORMATEX& format) {
  return format.nChannels != 0 && format.nSamplesPerSec != 0 && format.wBitsPerSample != 0 && format.nBlockAlign != 0 &&
         format.nAvgBytesPerSec != 0;
}

// Matches chunks at fixed offsets only, so a WAV with another chunk before "data", or a longer
// "fmt " chunk, gives nullopt. Each size test comes first in its condition, which keeps the
// comparisons inside the buffer. The RIFF size field is not checked, and `dataSize` is passed on
// without comparing it to `size`.
std::optional<Layout> Read(const BYTE* bytes, std::size_t size) {
  Layout layout;
  if (size >= kCanonicalSize && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVEfmt ", 8) == 0 &&
      ReadLe32(bytes + 16) == kFormatChunkSize && std::memcmp(bytes + 36, "data", 4) == 0) {
    layout.format = GetFormat(bytes + 20);
    layout.dataOffset = kCanonicalSize;
    layout.dataSize = ReadLe32(bytes + 40);
  } else if (size >= kRf64Size && std::memcmp(bytes, "RF64", 4) == 0 && std::memcmp(bytes + 8, "WAVEds64", 8) == 0 &&
             ReadLe32(bytes + 16) == kDs64ChunkSize && std::memcmp(bytes + 48, "fmt ", 4) == 0 &&
             ReadLe32(bytes + 52) == kFormatChunkSize && std::memcmp(bytes + 72, "data", 4) == 0) {
    layout.format = GetFormat(bytes + 56);
    layout.dataOffset = kRf64Size;
    layout.dataSize = ReadLe64(bytes + 28);
    layout.rf64 = true;
  } else {
    return std::nullopt;
  }
  if (!IsWritableFormat(layout.format)) return std::nullopt;
  return layout;
}

// Relaxed order is enough because the number stands alone: no other data is published through it.
std::uint64_t RiffDataLimit() { return g_riffDataLimit.load(std::memory_order_relaxed); }

// exchange sets the new limit and fetches the old one in a single step. Nested objects must end in
// reverse order: with 1000 outside and 50 inside, the inner one puts back 1000 and the outer one
// the value before both.
ScopedRiffDataLimit::ScopedRiffDataLimit(std::uint64_t limit) : m_previous(g_riffDataLimit.exchange(limit)) {}

ScopedRiffDataLimit::~ScopedRiffDataLimit() { g_riffDataLimit.store(m_previous); }

}  // namespace WaveHeader
