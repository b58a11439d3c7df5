// SPDX-License-Identifier: GPL-3.0-or-later
// The two headers of the PCM WAV files this system writes, and the reader of
// both. All integers little-endian.
//
// Canonical, while the data fits the 32-bit RIFF sizes (44 bytes):
//   "RIFF" <n + 36> "WAVEfmt " 16 <format, 16 bytes> "data" <n>
// RF64 (EBU Tech 3306) past them (80 bytes): the 32-bit sizes read
// 0xFFFFFFFF and the real ones stand in a "ds64" chunk, the first after
// "WAVE":
//   "RF64" FFFFFFFF "WAVE" "ds64" 28 <RIFF size 64> <n 64> <frames 64> <table 0>
//   "fmt " 16 <format> "data" FFFFFFFF
//
// Pure functions, any thread; the limit's override (ScopedRiffDataLimit) is
// for tests and changes it process-wide.
#pragma once

#include "platform/win32/win32_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace WaveHeader {

inline constexpr std::size_t kCanonicalSize = 44;
inline constexpr std::size_t kRf64Size = 80;
// The largest data size whose RIFF size (data + 36) fits its 32 bits.
inline constexpr std::uint64_t kRiffDataLimit = 0xFFFFFFFFull - 36;

std::array<BYTE, kCanonicalSize> Canonical(const WAVEFORMATEX& format, DWORD dataSize);
std::array<BYTE, kRf64Size> Rf64(const WAVEFORMATEX& format, std::uint64_t dataSize);
// A PCM format that a file can hold: channels, rate, bits and block align
// all set. A CWave that never had SetPcmFormat is not one.
bool IsWritableFormat(const WAVEFORMATEX& format);

struct Layout {
  WAVEFORMATEX format{};
  std::uint64_t dataOffset = 0;  // kCanonicalSize or kRf64Size
  std::uint64_t dataSize = 0;    // as the header says
  bool rf64 = false;
};
// Reads one of the two headers from the file's first `size` bytes; nullopt
// when they hold neither or a format no file can hold.
std::optional<Layout> Read(const BYTE* bytes, std::size_t size);

// The data size past which a file becomes RF64: kRiffDataLimit unless a test
// set another.
std::uint64_t RiffDataLimit();

// For tests: RiffDataLimit() is `limit` while the object lives.
class ScopedRiffDataLimit {
 public:
  explicit ScopedRiffDataLimit(std::uint64_t limit);
  ~ScopedRiffDataLimit();
  ScopedRiffDataLimit(const ScopedRiffDataLimit&) = delete;
  ScopedRiffDataLimit& operator=(const ScopedRiffDataLimit&) = delete;

 private:
  std::uint64_t m_previous;
};

}  // namespace WaveHeader
