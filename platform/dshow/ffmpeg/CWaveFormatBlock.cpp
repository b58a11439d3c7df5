// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"

#include "platform/dshow/dshow_uuids.h"

#include <cstring>

// Keeps the header and its extra bytes in one contiguous vector, so the whole block can be passed
// on as a WAVEFORMATEX pointer and compared byte by byte. FromMediaType checks the type and leaves
// the parsing to FromBytes, which builds the result through this constructor.
CWaveFormatBlock::CWaveFormatBlock(WAVEFORMATEX header, std::span<const BYTE> extra) {
  header.cbSize = static_cast<WORD>(extra.size());
  m_bytes.resize(sizeof header + extra.size());
  std::memcpy(m_bytes.data(), &header, sizeof header);
  if (!extra.empty()) std::memcpy(m_bytes.data() + sizeof header, extra.data(), extra.size());
}

bool CWaveFormatBlock::FromBytes(std::span<const BYTE> bytes, CWaveFormatBlock& block) {
  constexpr size_t kPcmWaveFormatSize = 16;  // WAVEFORMATEX without cbSize
  if (bytes.size() < kPcmWaveFormatSize) return false;
  WAVEFORMATEX header{};
  std::memcpy(&header, bytes.data(), bytes.size() < sizeof header ? kPcmWaveFormatSize : sizeof header);
  if (bytes.size() < sizeof header) header.cbSize = 0;
  if (bytes.size() < sizeof header + header.cbSize) return false;
  // cbSize decides how much is kept, not the buffer's length: with 40 bytes and a cbSize of 12,
  // the block holds 18 + 12 = 30.
  block = CWaveFormatBlock(header,
                           bytes.subspan(bytes.size() < sizeof header ? bytes.size() : sizeof header, header.cbSize));
  return true;
}

bool CWaveFormatBlock::FromMediaType(const AM_MEDIA_TYPE& type, CWaveFormatBlock& block) {
  if (type.majortype != MEDIATYPE_Audio || type.formattype != FORMAT_WaveFormatEx || !type.pbFormat) return false;
  return FromBytes(std::span<const BYTE>(type.pbFormat, type.cbFormat), block);
}

WAVEFORMATEX CWaveFormatBlock::Header() const {
  WAVEFORMATEX header{};
  // A default-constructed block has no bytes and yields an all-zero header.
  if (m_bytes.size() >= sizeof header) std::memcpy(&header, m_bytes.data(), sizeof header);
  return header;
}

std::span<const BYTE> CWaveFormatBlock::Extra() const {
  if (m_bytes.size() <= sizeof(WAVEFORMATEX)) return {};
  // The span points into m_bytes, so it must not outlive the block or a change to it.
  return std::span<const BYTE>(m_bytes).subspan(sizeof(WAVEFORMATEX));
}
