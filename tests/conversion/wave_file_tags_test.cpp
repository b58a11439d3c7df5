// SPDX-License-Identifier: GPL-3.0-or-later
// Which RIFF/WAVE files are opened through FFmpeg for their tags: every one
// that may hold a tag a target keeps, and none that cannot.
#include "conversion/WaveFileTags.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

// Builds small RIFF/WAVE files in memory and checks whether WaveFileMayHoldTags wants each one
// opened for its tags. Chunk frames a body, Info nests framed entries in a LIST chunk, and Riff
// puts the header before the joined chunks, so sizes are computed from the inside out. Damaged,
// foreign and missing files are expected to give true: in doubt the file is opened.
std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

// A chunk with its size and, for an odd size, its pad byte.
std::string Chunk(const std::string& id, const std::string& body) {
  // The size leaves out the pad byte: "odd" is written with size 3 but takes 4 bytes after the
  // 8-byte header.
  return id + Le32(static_cast<std::uint32_t>(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string Riff(const std::string& chunks) {
  // The 4 counts "WAVE": kFormat (24 bytes) and kData (14) give size 42 in a file of 50 bytes.
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string Info(const std::string& entries) { return Chunk("LIST", "INFO" + entries); }

// The explicit 16 keeps the zero bytes; from the bare literal the string would end before the
// first of them.
const std::string kFormat =
    Chunk("fmt ", std::string("\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00", 16));
const std::string kData = Chunk("data", std::string(6, '\x11'));

TEST(WaveFileTags, OnlyAFileThatMayHoldATagIsOpenedForIt) {
  const struct {
    const char* name;
    std::string bytes;
    bool mayHoldTags;
  } cases[] = {
      {"no chunks but format and data", Riff(kFormat + kData), false},
      {"an encoder's name only", Riff(kFormat + Info(Chunk("ISFT", "Lavf59.27.100")) + kData), false},
      {"cue labels, which are no tags", Riff(kFormat + Chunk("LIST", "adtl" + Chunk("labl", "xxxxone")) + kData),
       false},
      {"other chunks", Riff(kFormat + Chunk("fact", "abcd") + kData + Chunk("cue ", "1234")), false},
      {"an empty title", Riff(kFormat + Info(Chunk("INAM", "")) + kData), false},
      {"a title before the data", Riff(kFormat + Info(Chunk("ISFT", "x") + Chunk("INAM", "Song")) + kData), true},
      {"a comment after the data", Riff(kFormat + kData + Info(Chunk("ICMT", "odd"))), true},
      {"a track as ITRK", Riff(kFormat + kData + Info(Chunk("ITRK", "3"))), true},
      {"a code in lower case", Riff(kFormat + kData + Info(Chunk("iart", "Someone"))), true},
      {"an ID3 chunk", Riff(kFormat + kData + Chunk("id3 ", "ID3\x03")), true},
      {"an upper-case ID3 chunk", Riff(kFormat + kData + Chunk("ID3 ", "ID3\x03")), true},
      {"an entry larger than its list", Riff(kFormat + kData + Chunk("LIST", std::string("INFOISFT\xff\0\0\0ab", 14))),
       true},
      {"a list past the end of the file", Riff(kFormat + kData).append("LIST\xff\0\0\0INFO", 12), true},
      {"not RIFF/WAVE", "fLaC", true},
      {"shorter than a RIFF header", "RIFF", true},
  };
  TemporaryFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.Path("source.wav");
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the check reads them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(WaveFileMayHoldTags(path), c.mayHoldTags) << c.name;
  }
  EXPECT_TRUE(WaveFileMayHoldTags(folder.Path("missing.wav")));
}

}  // namespace
