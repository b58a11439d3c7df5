// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CAudioTags.h"

#include <cstring>

namespace {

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
