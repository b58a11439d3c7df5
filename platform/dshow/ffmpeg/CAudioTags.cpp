// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CAudioTags.h"

#include <cstring>

namespace {

// Tells image formats apart by their first bytes and reads a PNG's or JPEG's size from its header.
// StartsWith checks the length before it compares, so empty or short data matches nothing.
bool StartsWith(const std::vector<BYTE>& data, const char* magic, std::size_t size, std::size_t at = 0) {
  return data.size() >= at + size && std::memcmp(data.data() + at, magic, size) == 0;
}

}  // namespace

std::string PictureMimeType(const std::vector<BYTE>& data) {
  if (StartsWith(data, "\xFF\xD8\xFF", 3)) return "image/jpeg";
  if (StartsWith(data, "\x89PNG\r\n\x1A\n", 8)) return "image/png";
  if (StartsWith(data, "GIF8", 4)) return "image/gif";
  if (StartsWith(data, "BM", 2)) return "image/bmp";
  if (StartsWith(data, "RIFF", 4) && StartsWith(data, "WEBP", 4, 8)) return "image/webp";
  return {};
}

CPictureSize PictureSize(const std::vector<BYTE>& data) {
  const auto be16 = [&](std::size_t at) { return data[at] << 8 | data[at + 1]; };
  const auto be32 = [&](std::size_t at) { return be16(at) << 16 | be16(at + 2); };
  // Width lies in bytes 16 to 19 and height in 20 to 23, hence the 24 bytes required.
  if (StartsWith(data, "\x89PNG\r\n\x1A\n", 8) && StartsWith(data, "IHDR", 4, 12) && data.size() >= 24)
    return {be32(16), be32(20)};
  if (!StartsWith(data, "\xFF\xD8", 2)) return {};
  // The JPEG's markers up to the frame header (SOF0 to SOF15, less DHT,
  // JPG and DAC), which holds height and width.
  for (std::size_t at = 2; at + 9 <= data.size();) {
    if (data[at] != 0xFF) return {};
    const BYTE marker = data[at + 1];
    // Fill bytes of 0xFF may precede a marker; one is skipped at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return {be16(at + 7), be16(at + 5)};
    // The length counts its own two bytes but not the marker's: a segment of length 16 moves on by
    // 18.
    at += 2 + static_cast<std::size_t>(be16(at + 2));
  }
  return {};
}
