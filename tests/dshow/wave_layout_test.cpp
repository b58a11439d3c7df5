// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/CWaveLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Tests the parsing of RIFF WAVE files with files built in memory. Fmt, Extensible and PcmFmt
// produce the body of a fmt chunk, Riff wraps chunks into a file, and Parse serves that file to
// CWaveLayout::Read through the in-memory reader below. The tables then compare the layout or the
// failure code. The builders write inconsistent sizes and fields as told, which is how the damaged
// files are made.
class CMemoryReader final : public CUnknown, public IAsyncReader {
 public:
  explicit CMemoryReader(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}
  COM_UNKNOWN_METHODS(CMemoryReader, IAsyncReader)

  HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
    // Clamped to 0..length, so a read at or past the end copies nothing. For 100 bytes, reading 24
    // at position 90 copies 10, zeroes the other 14 and returns S_FALSE.
    LONGLONG available = std::clamp<LONGLONG>(static_cast<LONGLONG>(m_bytes.size()) - position, 0, length);
    std::memcpy(buffer, m_bytes.data() + position, static_cast<std::size_t>(available));
    std::memset(buffer + available, 0, static_cast<std::size_t>(length - available));
    return available == length ? S_OK : S_FALSE;
  }
  HRESULT Length(LONGLONG* total, LONGLONG* available) override {
    *total = *available = static_cast<LONGLONG>(m_bytes.size());
    return S_OK;
  }

 private:
  std::vector<BYTE> m_bytes;
};

void Put32(std::vector<BYTE>& out, DWORD v) {
  // Lowest byte first, as RIFF stores numbers: 44100 (0xAC44) becomes 44 AC 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

struct Chunk {
  std::string id;
  std::vector<BYTE> body;
  // The marker is not 0xFFFFFFFF because a test declares that very size for a data chunk.
  DWORD declaredSize = 0xFFFFFFFE;  // the body's own size unless set
};

std::vector<BYTE> Riff(const std::vector<Chunk>& chunks, const char* form = "WAVE") {
  std::vector<BYTE> out;
  // The explicit length 8 keeps the four zero bytes, which hold the place of the RIFF size;
  // without it the string would end at the first zero.
  for (char c : std::string("RIFF\0\0\0\0", 8) + form) out.push_back(static_cast<BYTE>(c));
  for (const Chunk& chunk : chunks) {
    for (char c : chunk.id) out.push_back(static_cast<BYTE>(c));
    Put32(out, chunk.declaredSize == 0xFFFFFFFE ? static_cast<DWORD>(chunk.body.size()) : chunk.declaredSize);
    out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    // The pad byte is left out of the chunk's declared size: a body of 7 declares 7 and takes up
    // 8.
    if (chunk.body.size() & 1) out.push_back(0);
  }
  // Known only once the chunks are written, and excludes the "RIFF" id and the size field. A
  // 16-byte fmt and 400 data bytes make a file of 444, so 436 is stored.
  DWORD riffSize = static_cast<DWORD>(out.size() - 8);
  std::memcpy(out.data() + 4, &riffSize, 4);
  return out;
}

// A negative cbSize leaves the field out and gives the 16-byte form; 0 or more writes it. It is
// not checked against the length of extra, so a test can claim bytes that are not there.
std::vector<BYTE> Fmt(WORD tag, WORD channels, DWORD rate, WORD bits, int cbSize = -1,
                      const std::vector<BYTE>& extra = {}) {
  std::vector<BYTE> body;
  WORD align = static_cast<WORD>(channels * bits / 8);
  Put16(body, tag);
  Put16(body, channels);
  Put32(body, rate);
  Put32(body, align * rate);
  Put16(body, align);
  Put16(body, bits);
  if (cbSize >= 0) Put16(body, static_cast<WORD>(cbSize));
  body.insert(body.end(), extra.begin(), extra.end());
  return body;
}

// The extra part is 2 bytes of valid bits, 4 of channel mask and 16 of GUID, which is the 22
// passed as cbSize; the body comes to 40 bytes. Mask 3 is front left and right, 4 is front centre.
std::vector<BYTE> Extensible(WORD channels, WORD bits, const GUID& subFormat) {
  std::vector<BYTE> extra;
  Put16(extra, bits);
  Put32(extra, channels == 2 ? 3 : 4);
  const BYTE* guid = reinterpret_cast<const BYTE*>(&subFormat);
  extra.insert(extra.end(), guid, guid + 16);
  return Fmt(WAVE_FORMAT_EXTENSIBLE, channels, 48000, bits, 22, extra);
}

HRESULT Parse(const std::vector<BYTE>& file, CWaveLayout& layout) {
  // Attach takes over the first reference, so the reader is released on return, before the caller
  // looks at the layout.
  auto reader = ComPtr<CMemoryReader>::Attach(new CMemoryReader(file));
  return CWaveLayout::Read(reader.Get(), layout);
}

TEST(WaveLayout, FindsFormatAndDataAcrossOtherChunks) {
  std::vector<BYTE> samples(400, 0x11);
  std::vector<BYTE> odd(7, 'x');  // an odd chunk is followed by a pad byte
  // The expected data size is what is present, cut to whole blocks: 24-bit stereo has blocks of 6,
  // so 400 becomes 396, and 7 bytes in blocks of 4 become 4. A 16-byte fmt is still expected as 18
  // bytes, with cbSize 0.
  struct Case {
    const char* what;
    std::vector<BYTE> file;
    WORD tag;
    WORD formatBytes;
    LONGLONG dataSize;
    bool pcm;
  } cases[] = {
      {"canonical, 16-byte fmt", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", samples}}), 1, 18, 400, true},
      {"LIST and an odd chunk first",
       Riff({{"LIST", odd}, {"fmt ", Fmt(1, 1, 8000, 8, 0)}, {"junk", odd}, {"data", samples}}), 1, 18, 400, true},
      {"data before fmt", Riff({{"data", samples}, {"fmt ", Fmt(1, 2, 22050, 16)}}), 1, 18, 400, true},
      {"extensible PCM", Riff({{"fmt ", Extensible(2, 24, KSDATAFORMAT_SUBTYPE_PCM)}, {"data", samples}}),
       WAVE_FORMAT_EXTENSIBLE, 40, 396, true},
      {"extensible float", Riff({{"fmt ", Extensible(2, 32, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)}, {"data", samples}}),
       WAVE_FORMAT_EXTENSIBLE, 40, 400, false},
      {"data size past the end (cut short)", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", samples, 0xFFFFFFFF}}), 1,
       18, 400, true},
      {"odd data size keeps whole frames", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", odd}}), 1, 18, 4, true},
  };
  for (const Case& c : cases) {
    CWaveLayout layout;
    ASSERT_EQ(Parse(c.file, layout), S_OK) << c.what;
    EXPECT_EQ(layout.Format().wFormatTag, c.tag) << c.what;
    EXPECT_EQ(layout.format.size(), c.formatBytes) << c.what;
    EXPECT_EQ(layout.Format().cbSize, c.formatBytes - 18) << c.what;
    EXPECT_EQ(layout.dataSize, c.dataSize) << c.what;
    EXPECT_EQ(layout.IsPcm(), c.pcm) << c.what;
    // The data chunk's id starts 8 bytes before its contents. In the canonical file the contents
    // start at 12 + 24 + 8 = 44 and the id at 36.
    EXPECT_EQ(c.file[static_cast<std::size_t>(layout.dataOffset - 8)], 'd') << c.what;
  }
}

TEST(WaveLayout, RefusesWhatIsNoUsableWaveFile) {
  std::vector<BYTE> samples(64, 0);
  std::vector<BYTE> zeroChannels = Fmt(1, 0, 44100, 16);
  // Each file fails for its own reason: a cbSize of 30 in an 18-byte chunk, say, or 3 data bytes
  // where a block needs 4. A size of 176400 with no bytes behind it is refused, unlike the
  // oversized chunk above that still has 400.
  struct Case {
    const char* what;
    std::vector<BYTE> file;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", std::vector<BYTE>(100, 'a')},
      {"RIFF but AVI", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", samples}}, "AVI ")},
      {"no data chunk", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}})},
      {"no fmt chunk", Riff({{"data", samples}})},
      {"fmt too short", Riff({{"fmt ", std::vector<BYTE>(10, 1)}, {"data", samples}})},
      {"cbSize past the chunk", Riff({{"fmt ", Fmt(1, 2, 44100, 16, 30)}, {"data", samples}})},
      {"no channels", Riff({{"fmt ", zeroChannels}, {"data", samples}})},
      {"data without one whole block", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", std::vector<BYTE>(3, 0)}})},
      {"data claimed but cut off", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", {}, 176400}})},
  };
  for (const Case& c : cases) {
    CWaveLayout layout;
    EXPECT_EQ(Parse(c.file, layout), VFW_E_INVALID_FILE_FORMAT) << c.what;
  }
}

// The fmt chunk of a PCM file with every field given, block align included.
std::vector<BYTE> PcmFmt(WORD channels, DWORD rate, WORD bits, WORD align) {
  // Stops at 16 bytes, without cbSize. The align is written as given, so it can contradict the
  // channels and bits.
  std::vector<BYTE> body;
  Put16(body, WAVE_FORMAT_PCM);
  Put16(body, channels);
  Put32(body, rate);
  Put32(body, align * rate);
  Put16(body, align);
  Put16(body, bits);
  return body;
}

// A PCM format that no samples can have is refused, so that RenderFile
// hands the file to FFmpeg, which looks at what it holds, rather than to
// the WAVE Parser, which would pass the bytes on under that format. The
// limits themselves are accepted.
TEST(WaveLayout, PcmFormatsThatCannotBeWhatTheFileHoldsAreRefused) {
  // Room for whole blocks in every accepted case, the largest align among them being 512.
  const std::vector<BYTE> samples(4096, 0x22);
  std::vector<BYTE> extensible12 = Extensible(2, 16, KSDATAFORMAT_SUBTYPE_PCM);
  // Offset 14 is the low byte of the bits per sample; the high byte is already 0.
  extensible12[14] = 12;  // 12 bits in 16-bit containers
  std::vector<BYTE> validPastContainer = Extensible(2, 16, KSDATAFORMAT_SUBTYPE_PCM);
  // Offset 18, just after cbSize, is the low byte of the valid bits, here one more than the
  // container's 16.
  validPastContainer[18] = 17;
  // Limits are tested in pairs: 64 channels pass and 65 fail, 768000 passes and 768001 fails.
  // Stereo 16 bits needs align 2 * 16 / 8 = 4, so 2, 3 and 8 fail.
  struct Case {
    const char* what;
    std::vector<BYTE> fmt;
    bool accepted;
  } cases[] = {
      {"bits 0", PcmFmt(2, 44100, 0, 4), false},
      {"bits 7", PcmFmt(2, 44100, 7, 2), false},
      {"bits 12", PcmFmt(1, 44100, 12, 2), false},
      {"bits 33", PcmFmt(2, 44100, 33, 10), false},
      {"bits 64", PcmFmt(1, 44100, 64, 8), false},
      {"65535 channels", PcmFmt(65535, 44100, 8, 65535), false},
      {"65 channels", PcmFmt(65, 44100, 8, 65), false},
      {"block align 3 for stereo 16 bits", PcmFmt(2, 44100, 16, 3), false},
      {"block align 8 for stereo 16 bits", PcmFmt(2, 44100, 16, 8), false},
      {"block align 2 for stereo 16 bits", PcmFmt(2, 44100, 16, 2), false},
      {"rate 0", PcmFmt(2, 0, 16, 4), false},
      {"rate 768001", PcmFmt(2, 768001, 16, 4), false},
      {"rate 0xFFFFFFFF", PcmFmt(2, 0xFFFFFFFF, 16, 4), false},
      {"extensible, 12 bits in 16", extensible12, false},
      {"extensible, 17 valid bits in 16", validPastContainer, false},
      {"64 channels", PcmFmt(64, 44100, 8, 64), true},
      {"rate 768000", PcmFmt(2, 768000, 16, 4), true},
      {"rate 1", PcmFmt(1, 1, 8, 1), true},
      {"24 bits", PcmFmt(2, 48000, 24, 6), true},
      {"32 bits", PcmFmt(2, 48000, 32, 8), true},
      {"extensible, 24 bits", Extensible(2, 24, KSDATAFORMAT_SUBTYPE_PCM), true},
      // Not PCM: FFmpeg's to judge, as before.
      {"IMA ADPCM, 4 bits",
       [] {
         std::vector<BYTE> adpcm = PcmFmt(1, 22050, 4, 512);
         // Only the tag changes, to IMA ADPCM. Its 4 bits and align of 512 would break the PCM
         // rules, so acceptance shows that those rules apply to PCM alone.
         adpcm[0] = 0x11;
         return adpcm;
       }(),
       true},
  };
  for (const Case& c : cases) {
    CWaveLayout layout;
    EXPECT_EQ(Parse(Riff({{"fmt ", c.fmt}, {"data", samples}}), layout), c.accepted ? S_OK : VFW_E_INVALID_FILE_FORMAT)
        << c.what;
  }
}

}  // namespace
