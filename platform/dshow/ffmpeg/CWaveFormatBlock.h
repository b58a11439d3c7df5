// SPDX-License-Identifier: GPL-3.0-or-later
// One audio format as a media type carries it: a WAVEFORMATEX followed by
// its cbSize extra bytes (for MP3 the rest of an MPEGLAYER3WAVEFORMAT).
// A value type; the bytes are little-endian, as in a WAVE file's fmt chunk.
#pragma once

#include "platform/dshow/dshow_types.h"
#include "platform/win32/win32_types.h"

#include <span>
#include <vector>

class CWaveFormatBlock {
 public:
  CWaveFormatBlock() = default;
  // `header.cbSize` is set from `extra`.
  CWaveFormatBlock(WAVEFORMATEX header, std::span<const BYTE> extra);

  // A block read from a media type; false when it is shorter than a
  // WAVEFORMATEX (the 16-byte PCMWAVEFORMAT is taken with cbSize 0) or than
  // its cbSize says.
  static bool FromBytes(std::span<const BYTE> bytes, CWaveFormatBlock& block);
  // The block of an audio media type with a WAVEFORMATEX format; false for
  // any other.
  static bool FromMediaType(const AM_MEDIA_TYPE& type, CWaveFormatBlock& block);

  WAVEFORMATEX Header() const;
  std::span<const BYTE> Extra() const;
  std::span<const BYTE> Bytes() const { return m_bytes; }

  bool operator==(const CWaveFormatBlock&) const = default;

 private:
  std::vector<BYTE> m_bytes;
};
