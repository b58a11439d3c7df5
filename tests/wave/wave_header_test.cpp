// SPDX-License-Identifier: GPL-3.0-or-later
// The two headers of the files a recording grows, and their reader.
#include "wave/WaveHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks the byte layouts that WaveHeader::Canonical and WaveHeader::Rf64 build and that
// WaveHeader::Read parses. Pcm supplies the formats, and LE picks integer fields out of the raw
// bytes, so the layout tests compare against fixed offsets without relying on the reader. Another
// test passes both layouts through Read, and the last one damages a good header to show which
// fields Read insists on.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  const WORD align = static_cast<WORD>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Folds from the highest address down, so the result does not depend on the host's byte order: 40
// 1f becomes 0x1f, then 0x1f40, which is 8000.
std::uint64_t LE(const BYTE* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

}  // namespace

TEST(WaveHeader, TheCanonicalHeaderIsThePublishedOne) {
  // 16000 data bytes appear as 80 3e at the end, and the RIFF size near the start is 16000 + 36 =
  // 16036, stored as a4 3e.
  const auto header = WaveHeader::Canonical(Pcm(1, 8000, 16), 16000);
  const std::vector<BYTE> expected = {0x52, 0x49, 0x46, 0x46, 0xa4, 0x3e, 0x00, 0x00, 0x57, 0x41, 0x56,
                                      0x45, 0x66, 0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                      0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x80, 0x3e, 0x00, 0x00, 0x02,
                                      0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x80, 0x3e, 0x00, 0x00};
  EXPECT_EQ(std::vector<BYTE>(header.begin(), header.end()), expected);
}

TEST(WaveHeader, Rf64KeepsTheSizesInItsDs64Chunk) {
  const std::uint64_t data = 5'000'000'000;  // past the 32-bit sizes
  const auto header = WaveHeader::Rf64(Pcm(2, 44100, 16), data);
  const BYTE* at = header.data();
  EXPECT_EQ(std::memcmp(at, "RF64", 4), 0);
  EXPECT_EQ(LE(at + 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(std::memcmp(at + 8, "WAVEds64", 8), 0);
  // 28 covers three 64-bit values and one 32-bit value, 3 * 8 + 4, which puts the next chunk at 20
  // + 28 = 48.
  EXPECT_EQ(LE(at + 16, 4), 28u);
  EXPECT_EQ(LE(at + 20, 8), data + 72);  // the file's size less 8
  EXPECT_EQ(LE(at + 28, 8), data);
  EXPECT_EQ(LE(at + 36, 8), data / 4);  // frames
  EXPECT_EQ(LE(at + 44, 4), 0u);
  EXPECT_EQ(std::memcmp(at + 48, "fmt ", 4), 0);
  EXPECT_EQ(LE(at + 52, 4), 16u);
  EXPECT_EQ(LE(at + 58, 2), 2u);
  EXPECT_EQ(LE(at + 60, 4), 44100u);
  EXPECT_EQ(std::memcmp(at + 72, "data", 4), 0);
  EXPECT_EQ(LE(at + 76, 4), 0xFFFFFFFFu);
}

TEST(WaveHeader, ReadsBothLayoutsBack) {
  const WAVEFORMATEX format = Pcm(2, 22050, 8);
  // 12345 is not a multiple of the 2-byte block, so this also shows that Read returns the declared
  // byte count without rounding it to whole frames.
  const auto canonical = WaveHeader::Canonical(format, 12345);
  const auto rf64 = WaveHeader::Rf64(format, 6'000'000'000);
  struct Case {
    const BYTE* bytes;
    std::size_t size;
    std::uint64_t offset, data;
    bool rf64;
  };
  for (const Case& c : {Case{canonical.data(), canonical.size(), 44, 12345, false},
                        Case{rf64.data(), rf64.size(), 80, 6'000'000'000, true}}) {
    SCOPED_TRACE(c.rf64 ? "RF64" : "canonical");
    const std::optional<WaveHeader::Layout> layout = WaveHeader::Read(c.bytes, c.size);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(std::memcmp(&layout->format, &format, sizeof format), 0);
    EXPECT_EQ(layout->dataOffset, c.offset);
    EXPECT_EQ(layout->dataSize, c.data);
    EXPECT_EQ(layout->rf64, c.rf64);
  }
}

TEST(WaveHeader, RefusesWhatItDidNotWrite) {
  const auto good = WaveHeader::Canonical(Pcm(1, 8000, 16), 100);
  struct Case {
    const char* what;
    std::size_t at;
    BYTE value;
  };
  // Each case changes one byte. Clearing byte 22 or 32 zeroes the whole 16-bit field, because the
  // good header holds 1 channel and a block of 2 bytes, whose high bytes are already 0.
  const Case cases[] = {
      {"not RIFF", 0, 'X'},       {"not WAVE", 8, 'X'},   {"no fmt chunk", 12, 'X'}, {"fmt of 18 bytes", 16, 18},
      {"no data chunk", 36, 'X'}, {"no channels", 22, 0}, {"no block align", 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    bytes[c.at] = c.value;
    EXPECT_FALSE(WaveHeader::Read(bytes.data(), bytes.size()).has_value());
  }
  // One byte less than the 44 of a full canonical header; the RF64 check below does the same with
  // its 80.
  EXPECT_FALSE(WaveHeader::Read(good.data(), 43).has_value()) << "a header cut short";
  const auto rf64 = WaveHeader::Rf64(Pcm(1, 8000, 16), 100);
  EXPECT_FALSE(WaveHeader::Read(rf64.data(), 79).has_value()) << "an RF64 header cut short";
}
