// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/ReplayGainPatch.h"

#include "platform/dshow/ffmpeg/ContainerBytes.h"
#include "platform/posix/WriteAll.h"

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

constexpr std::size_t kId3Header = 10;
constexpr std::size_t kFlacBlockHeader = 4;
constexpr BYTE kFlacVorbisComment = 4;
constexpr std::size_t kOggPageHeader = 27;
constexpr std::size_t kOggChecksumAt = 22;
// No field of ours has a longer name: longer ones are skipped unread.
constexpr std::size_t kLongestName = 64;
// Nor a longer TXXX frame.
constexpr std::size_t kLongestTxxx = 512;

// The fields asked for, and where each was found.
struct Wanted {
  std::string name;
  std::string text;
  bool found = false;
};

class WantedFields {
 public:
  explicit WantedFields(const std::vector<std::pair<std::string, std::string>>& fields) {
    for (const auto& [name, text] : fields) m_fields.push_back({name, text});
  }

  // The field named `name` in any case of its ASCII letters (as Vorbis
  // comments and ReplayGain readers match names), or null.
  Wanted* Find(std::string_view name) {
    const auto same = [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    for (Wanted& field : m_fields)
      if (field.name.size() == name.size() && std::equal(name.begin(), name.end(), field.name.begin(), same))
        return &field;
    return nullptr;
  }
  // Takes the value of `field`, `size` bytes long: false when it is of
  // another width or the field came before.
  static bool Take(Wanted& field, std::size_t size) {
    if (field.found || size != field.text.size()) return false;
    field.found = true;
    return true;
  }
  bool AllFound() const {
    return std::all_of(m_fields.begin(), m_fields.end(), [](const Wanted& field) { return field.found; });
  }

 private:
  std::vector<Wanted> m_fields;
};

CFilePatch PatchOf(off_t offset, const std::string& text) {
  return {offset, std::vector<BYTE>(text.begin(), text.end())};
}

// ID3v2.3 (the MP3 muxer's): frames of a 10-byte header, a 32-bit size
// that is not syncsafe, and flags; a TXXX frame holds its encoding, the
// description and the value, each text ending in a terminator.
int PlanId3(int fd, WantedFields& wanted, std::vector<CFilePatch>& patches) {
  BYTE header[kId3Header];
  if (int error = ReadAt(fd, header, sizeof header, 0)) return error;
  // Unsynchronised or with an extended header: not the muxer's.
  if (std::memcmp(header, "ID3", 3) != 0 || header[3] != 3 || (header[5] & 0xC0) != 0) return EINVAL;
  std::size_t tagSize = 0;
  for (int i = 6; i < 10; ++i) tagSize = tagSize << 7 | (header[i] & 0x7Fu);
  const std::size_t tagEnd = kId3Header + tagSize;
  for (std::size_t at = kId3Header; at + kId3Header <= tagEnd;) {
    BYTE frame[kId3Header];
    if (int error = ReadAt(fd, frame, sizeof frame, static_cast<off_t>(at))) return error;
    if (frame[0] == 0) break;  // the padding
    const std::size_t size = ReadBe32(frame + 4);
    const std::size_t body = at + kId3Header;
    if (body + size > tagEnd) return EINVAL;
    // Compressed, encrypted or grouped frames are no one's here.
    if (std::memcmp(frame, "TXXX", 4) == 0 && size >= 2 && size <= kLongestTxxx && (frame[9] & 0xE0) == 0) {
      std::vector<BYTE> text(size);
      if (int error = ReadAt(fd, text.data(), size, static_cast<off_t>(body))) return error;
      const BYTE encoding = text[0];  // ISO-8859-1 or UTF-8: one-byte terminators
      const auto nul = std::find(text.begin() + 1, text.end(), 0);
      if ((encoding == 0 || encoding == 3) && nul != text.end()) {
        const std::string_view name(reinterpret_cast<const char*>(&text[1]),
                                    static_cast<std::size_t>(nul - text.begin()) - 1);
        if (Wanted* field = wanted.Find(name)) {
          const std::size_t value = static_cast<std::size_t>(nul - text.begin()) + 1;
          const std::size_t end = text.back() == 0 ? size - 1 : size;
          if (end < value || !WantedFields::Take(*field, end - value)) return EINVAL;
          patches.push_back(PatchOf(static_cast<off_t>(body + value), field->text));
        }
      }
    }
    at = body + size;
  }
  return 0;
}

// Reads `size` bytes at `offset` of a stretch of the file (a metadata
// block, a packet): 0 or an errno.
using StretchRead = std::function<int(std::size_t offset, void* buffer, std::size_t size)>;

// The values of the wanted fields among the Vorbis comments from `at` to
// `end` of a stretch (the vendor string first, then the count and each
// comment, each after its 32-bit little-endian length): where each lies in
// the stretch, with its field.
int FindVorbisComments(const StretchRead& read, std::size_t at, std::size_t end, WantedFields& wanted,
                       std::vector<std::pair<std::size_t, const Wanted*>>& found) {
  BYTE length[4];
  if (at + 4 > end) return EINVAL;
  if (int error = read(at, length, 4)) return error;
  at += 4 + ReadLe32(length);
  if (at + 4 > end) return EINVAL;
  if (int error = read(at, length, 4)) return error;
  const DWORD count = ReadLe32(length);
  at += 4;
  for (DWORD i = 0; i < count; ++i) {
    if (at + 4 > end) return EINVAL;
    if (int error = read(at, length, 4)) return error;
    const std::size_t comment = at + 4;
    const std::size_t size = ReadLe32(length);
    if (comment + size > end) return EINVAL;
    char name[kLongestName];
    const std::size_t head = std::min(size, sizeof name);
    if (int error = read(comment, name, head)) return error;
    const char* equals = static_cast<const char*>(std::memchr(name, '=', head));
    if (equals) {
      const auto nameSize = static_cast<std::size_t>(equals - name);
      if (Wanted* field = wanted.Find(std::string_view(name, nameSize))) {
        if (!WantedFields::Take(*field, size - nameSize - 1)) return EINVAL;
        found.emplace_back(comment + nameSize + 1, field);
      }
    }
    at = comment + size;
  }
  return 0;
}

// FLAC: "fLaC", then metadata blocks of a 4-byte header (last-block flag
// and type, 24-bit size); the comments' numbers are little-endian.
int PlanFlac(int fd, WantedFields& wanted, std::vector<CFilePatch>& patches) {
  BYTE magic[4];
  if (int error = ReadAt(fd, magic, sizeof magic, 0)) return error;
  if (std::memcmp(magic, "fLaC", 4) != 0) return EINVAL;
  for (std::size_t at = sizeof magic;;) {
    BYTE header[kFlacBlockHeader];
    if (int error = ReadAt(fd, header, sizeof header, static_cast<off_t>(at))) return error;
    const std::size_t body = at + kFlacBlockHeader;
    const std::size_t size =
        static_cast<std::size_t>(header[1]) << 16 | static_cast<std::size_t>(header[2]) << 8 | header[3];
    if ((header[0] & 0x7F) == kFlacVorbisComment) {
      std::vector<std::pair<std::size_t, const Wanted*>> found;
      const StretchRead read = [&](std::size_t offset, void* buffer, std::size_t bytes) {
        return ReadAt(fd, buffer, bytes, static_cast<off_t>(body + offset));
      };
      if (int error = FindVorbisComments(read, 0, size, wanted, found)) return error;
      for (const auto& [offset, field] : found)
        patches.push_back(PatchOf(static_cast<off_t>(body + offset), field->text));
      return 0;
    }
    if (header[0] & 0x80) return 0;  // the last block
    at = body + size;
  }
}

// Ogg: pages of a 27-byte header (the checksum at 22) and a lacing table,
// whose segments make packets, one ending at each segment shorter than 255
// bytes; the comment header is the stream's second packet, after a magic.
struct OggRun {
  std::size_t packetOffset;  // where it starts in the packet
  off_t fileOffset;
  std::size_t size;
  std::size_t page;  // which of the pages walked
};
struct OggPage {
  off_t offset;
  std::size_t size;  // header and data
};

// The pages up to the end of the second packet, and where its bytes lie.
int WalkToOggComments(int fd, std::vector<OggPage>& pages, std::vector<OggRun>& runs, std::size_t& packetSize) {
  int packet = 0;
  std::size_t packetBytes = 0;
  DWORD serial = 0;
  for (off_t at = 0;;) {
    BYTE header[kOggPageHeader + 255];
    if (int error = ReadAt(fd, header, kOggPageHeader, at)) return error;
    if (std::memcmp(header, "OggS", 4) != 0 || header[4] != 0) return EINVAL;
    if (pages.empty()) serial = ReadLe32(header + 14);
    if (ReadLe32(header + 14) != serial) return EINVAL;  // one stream is all the muxer writes
    const std::size_t segments = header[26];
    if (int error = ReadAt(fd, header + kOggPageHeader, segments, at + static_cast<off_t>(kOggPageHeader)))
      return error;
    off_t data = at + static_cast<off_t>(kOggPageHeader + segments);
    const std::size_t page = pages.size();
    bool done = false;
    for (std::size_t i = 0; i < segments && !done; ++i) {
      const std::size_t size = header[kOggPageHeader + i];
      if (packet == 1) {
        if (!runs.empty() && runs.back().page == page)
          runs.back().size += size;
        else
          runs.push_back({packetBytes, data, size, page});
      }
      packetBytes += size;
      data += static_cast<off_t>(size);
      if (size < 255) {
        if (packet == 1) {
          packetSize = packetBytes;
          done = true;
        }
        ++packet;
        packetBytes = 0;
      }
    }
    // The page's whole data, whether or not the comments end within it.
    std::size_t dataSize = 0;
    for (std::size_t i = 0; i < segments; ++i) dataSize += header[kOggPageHeader + i];
    pages.push_back({at, kOggPageHeader + segments + dataSize});
    if (done) return 0;
    at += static_cast<off_t>(pages.back().size);
  }
}

int PlanOgg(int fd, AudioFileType type, WantedFields& wanted, std::vector<CFilePatch>& patches) {
  std::vector<OggPage> pages;
  std::vector<OggRun> runs;
  std::size_t packetSize = 0;
  if (int error = WalkToOggComments(fd, pages, runs, packetSize)) return error;
  const auto runAt = [&](std::size_t offset) {
    return std::upper_bound(runs.begin(), runs.end(), offset,
                            [](std::size_t at, const OggRun& run) { return at < run.packetOffset; }) -
           1;
  };
  const StretchRead read = [&](std::size_t offset, void* buffer, std::size_t size) {
    auto* bytes = static_cast<BYTE*>(buffer);
    while (size > 0) {
      const auto run = runAt(offset);
      const std::size_t within = offset - run->packetOffset;
      const std::size_t piece = std::min(size, run->size - within);
      if (int error = ReadAt(fd, bytes, piece, run->fileOffset + static_cast<off_t>(within))) return error;
      bytes += piece;
      offset += piece;
      size -= piece;
    }
    return 0;
  };
  const std::string_view magic =
      type == AudioFileType::kOpus ? std::string_view("OpusTags", 8) : std::string_view("\x03vorbis", 7);
  if (runs.empty() || packetSize < magic.size()) return EINVAL;
  char head[8];
  if (int error = read(0, head, magic.size())) return error;
  if (std::string_view(head, magic.size()) != magic) return EINVAL;
  std::vector<std::pair<std::size_t, const Wanted*>> found;
  if (int error = FindVorbisComments(read, magic.size(), packetSize, wanted, found)) return error;

  // Each value, cut where pages cut it, over its pages' bytes; then each
  // page's checksum.
  std::vector<std::vector<BYTE>> changed(pages.size());
  for (const auto& [offset, field] : found) {
    for (std::size_t done = 0; done < field->text.size();) {
      const auto run = runAt(offset + done);
      const std::size_t within = offset + done - run->packetOffset;
      const std::size_t piece = std::min(field->text.size() - done, run->size - within);
      std::vector<BYTE>& page = changed[run->page];
      if (page.empty()) {
        page.resize(pages[run->page].size);
        if (int error = ReadAt(fd, page.data(), page.size(), pages[run->page].offset)) return error;
      }
      const std::size_t inPage = static_cast<std::size_t>(run->fileOffset - pages[run->page].offset) + within;
      std::memcpy(&page[inPage], field->text.data() + done, piece);
      patches.push_back({run->fileOffset + static_cast<off_t>(within),
                         std::vector<BYTE>(field->text.begin() + static_cast<std::ptrdiff_t>(done),
                                           field->text.begin() + static_cast<std::ptrdiff_t>(done + piece))});
      done += piece;
    }
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::vector<BYTE>& page = changed[i];
    if (page.empty()) continue;
    // Ogg's CRC-32 over the page with its own field zeroed, stored as the
    // Ogg muxer stores the value libavutil gives for it.
    std::memset(&page[kOggChecksumAt], 0, 4);
    CFilePatch checksum{pages[i].offset + static_cast<off_t>(kOggChecksumAt), std::vector<BYTE>(4)};
    AV_WB32(checksum.bytes.data(), av_crc(av_crc_get_table(AV_CRC_32_IEEE), 0, page.data(), page.size()));
    patches.push_back(std::move(checksum));
  }
  return 0;
}

// MP4: the freeform atoms ("----" holding "mean", "name" and "data") in
// moov > udta > meta (a full box: 4 bytes before its children) > ilst.
int PlanMp4(int fd, WantedFields& wanted, std::vector<CFilePatch>& patches) {
  std::size_t moov = 0, moovSize = 0, fileSize = 0;
  if (int error = FindMp4Moov(fd, moov, moovSize, fileSize)) return error;
  std::vector<BYTE> box(moovSize);
  if (int error = ReadAt(fd, box.data(), box.size(), static_cast<off_t>(moov))) return error;
  if (ReadBe32(box.data()) != moovSize) return EINVAL;  // a 64-bit moov: not the muxer's
  const auto end = [&](std::size_t at) { return at + ReadBe32(&box[at]); };
  const std::size_t udta = FindMp4Box(box, kMp4BoxHeader, box.size(), "udta");
  if (udta == std::string::npos) return EINVAL;
  const std::size_t meta = FindMp4Box(box, udta + kMp4BoxHeader, end(udta), "meta");
  if (meta == std::string::npos) return EINVAL;
  const std::size_t ilst = FindMp4Box(box, meta + kMp4BoxHeader + 4, end(meta), "ilst");
  if (ilst == std::string::npos) return EINVAL;
  for (std::size_t atom = ilst + kMp4BoxHeader; atom + kMp4BoxHeader <= end(ilst);) {
    const std::size_t atomEnd = end(atom);
    if (atomEnd <= atom || atomEnd > end(ilst)) return EINVAL;
    if (std::memcmp(&box[atom + 4], "----", 4) == 0) {
      const std::size_t name = FindMp4Box(box, atom + kMp4BoxHeader, atomEnd, "name");
      const std::size_t data = FindMp4Box(box, atom + kMp4BoxHeader, atomEnd, "data");
      // A full box: version and flags before the text; "data" also has
      // its type and locale.
      if (name != std::string::npos && data != std::string::npos && end(name) >= name + 12 && end(data) >= data + 16) {
        const std::string_view text(reinterpret_cast<const char*>(&box[name + 12]), end(name) - name - 12);
        if (Wanted* field = wanted.Find(text)) {
          if (!WantedFields::Take(*field, end(data) - data - 16)) return EINVAL;
          patches.push_back(PatchOf(static_cast<off_t>(moov + data + 16), field->text));
        }
      }
    }
    atom = atomEnd;
  }
  return 0;
}

}  // namespace

std::optional<AudioFileType> AudioFileTypeOf(int fd) {
  BYTE head[kOggPageHeader + 255 + 8];
  if (ReadAt(fd, head, 12, 0) != 0) return std::nullopt;
  if (std::memcmp(head, "ID3", 3) == 0) return AudioFileType::kMp3;
  if (std::memcmp(head, "fLaC", 4) == 0) return AudioFileType::kFlac;
  if (std::memcmp(head + 4, "ftyp", 4) == 0) return AudioFileType::kAac;
  if (std::memcmp(head, "OggS", 4) != 0 || ReadAt(fd, head, kOggPageHeader, 0) != 0) return std::nullopt;
  // The first packet's magic, at the start of the first page's data.
  const std::size_t data = kOggPageHeader + head[26];
  if (ReadAt(fd, head, 8, static_cast<off_t>(data)) != 0) return std::nullopt;
  if (std::memcmp(head, "OpusHead", 8) == 0) return AudioFileType::kOpus;
  if (std::memcmp(head, "\x01vorbis", 7) == 0) return AudioFileType::kVorbis;
  return std::nullopt;
}

int PlanReplayGainPatches(int fd, AudioFileType type, const std::vector<std::pair<std::string, std::string>>& fields,
                          std::vector<CFilePatch>& patches) {
  patches.clear();
  WantedFields wanted(fields);
  int error = EINVAL;
  switch (type) {
    case AudioFileType::kMp3:
      error = PlanId3(fd, wanted, patches);
      break;
    case AudioFileType::kFlac:
      error = PlanFlac(fd, wanted, patches);
      break;
    case AudioFileType::kOpus:
    case AudioFileType::kVorbis:
      error = PlanOgg(fd, type, wanted, patches);
      break;
    case AudioFileType::kAac:
      error = PlanMp4(fd, wanted, patches);
      break;
  }
  if (error == 0 && !wanted.AllFound()) error = EINVAL;
  if (error != 0) {
    patches.clear();
    return error;
  }
  std::sort(patches.begin(), patches.end(),
            [](const CFilePatch& a, const CFilePatch& b) { return a.offset < b.offset; });
  return 0;
}

int MergePatches(int fd, const std::vector<CFilePatch>& patches, CFilePatch& merged) {
  merged = {};
  if (patches.empty()) return 0;
  off_t end = 0;
  for (const CFilePatch& patch : patches) end = std::max(end, patch.offset + static_cast<off_t>(patch.bytes.size()));
  merged.offset = patches.front().offset;
  merged.bytes.resize(static_cast<std::size_t>(end - merged.offset));
  if (int error = ReadAt(fd, merged.bytes.data(), merged.bytes.size(), merged.offset)) return error;
  for (const CFilePatch& patch : patches)
    std::copy(patch.bytes.begin(), patch.bytes.end(), merged.bytes.begin() + (patch.offset - merged.offset));
  return 0;
}

int WritePatches(int fd, const std::vector<CFilePatch>& patches) {
  for (const CFilePatch& patch : patches)
    if (int error = WriteAll(fd, patch.bytes.data(), patch.bytes.size(), patch.offset)) return error;
  return 0;
}
