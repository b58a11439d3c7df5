// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/WaveFileTags.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "platform/dshow/RiffFields.h"

namespace {

// The INFO entries that libavformat turns into the seven tags a target
// keeps; it reads their codes in any case, and ITRK as a second track.
constexpr DWORD kTagEntries[] = {FourCc("INAM"), FourCc("IART"), FourCc("IPRD"), FourCc("IPRT"),
                                 FourCc("ITRK"), FourCc("ICRD"), FourCc("IGNR"), FourCc("ICMT")};

// An INFO list larger than this is read by FFmpeg rather than here.
constexpr DWORD kLargestInfoList = 1 << 20;

DWORD UpperCase(DWORD code) {
  DWORD upper = 0;
  for (int shift = 0; shift < 32; shift += 8)
    upper |= static_cast<DWORD>(std::toupper(static_cast<int>((code >> shift) & 0xFF))) << shift;
  return upper;
}

// Whether the entries of an INFO list (after its "INFO") hold a tag; true
// too for entries that do not fit the list, which FFmpeg may read otherwise.
bool InfoHoldsTags(const std::vector<BYTE>& entries) {
  std::size_t at = 0;
  while (at + 8 <= entries.size()) {
    const DWORD id = UpperCase(ReadLe32(entries.data() + at));
    const DWORD size = ReadLe32(entries.data() + at + 4);
    if (size > entries.size() - at - 8) return true;
    if (size > 0 && std::find(std::begin(kTagEntries), std::end(kTagEntries), id) != std::end(kTagEntries)) return true;
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace

bool WaveFileMayHoldTags(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  BYTE riff[12];
  if (!file.read(reinterpret_cast<char*>(riff), sizeof riff) || ReadLe32(riff) != FourCc("RIFF") ||
      ReadLe32(riff + 8) != FourCc("WAVE"))
    return true;
  file.seekg(0, std::ios::end);
  const std::streamoff end = file.tellg();
  std::streamoff position = sizeof riff;
  while (position + 8 <= end) {
    BYTE header[8];
    if (!file.seekg(position) || !file.read(reinterpret_cast<char*>(header), sizeof header)) return true;
    const DWORD id = ReadLe32(header);
    const DWORD size = ReadLe32(header + 4);
    if (id == FourCc("id3 ") || id == FourCc("ID3 ")) return true;
    if (id == FourCc("LIST") && size >= 4) {
      if (size > kLargestInfoList || position + 8 + size > end) return true;
      std::vector<BYTE> list(size);
      if (!file.read(reinterpret_cast<char*>(list.data()), size)) return true;
      if (ReadLe32(list.data()) == FourCc("INFO") && InfoHoldsTags({list.begin() + 4, list.end()})) return true;
    }
    position += 8 + static_cast<std::streamoff>(size) + (size & 1);
  }
  return false;
}
