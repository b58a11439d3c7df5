// SPDX-License-Identifier: GPL-3.0-or-later
// A source's tags through the real engine: a tagged FLAC, MP3 and WAV keep their
// title, artist, album, track, date, genre and comment in the target's
// LIST/INFO chunk, which ffprobe and mediainfo read back; an untagged source
// gets no chunk at all.
#include "MediaTools.h"
#include "RealEngineFixture.h"
#include "conversion/AudioConvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Lengths odd and even, so that both ways an entry can end (with and
// without its pad byte) are read back.
const std::map<std::string, std::string> kTags = {
    {"title", "测试标题"}, {"artist", "Artist"}, {"album", "专辑 · Album"}, {"track", "3"},
    {"date", "2024"},      {"genre", "民谣"},    {"comment", "评论 ok"},
};

struct Chunk {
  std::string id;
  std::size_t offset;  // of its body
  std::uint32_t size;
};

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The chunks of a RIFF/WAVE file, in order; empty unless the RIFF size and
// every chunk's size fit the file exactly.
std::vector<Chunk> ChunksOf(const std::string& file) {
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0 ||
      Le32(file, 4) + 8ull != file.size())
    return {};
  std::vector<Chunk> chunks;
  std::size_t at = 12;
  while (at + 8 <= file.size()) {
    Chunk chunk{file.substr(at, 4), at + 8, Le32(file, at + 4)};
    if (chunk.offset + chunk.size > file.size()) return {};
    chunks.push_back(chunk);
    at = chunk.offset + chunk.size + (chunk.size & 1);
  }
  return at == file.size() ? chunks : std::vector<Chunk>{};
}

// The bytes of a text that a reader decoded as Latin-1 and printed as UTF-8;
// a character past U+00FF shows it did not, and stays as "?".
std::string Latin1Bytes(const std::string& utf8) {
  std::string bytes;
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
      bytes += static_cast<char>(lead);
    } else if ((lead & 0xE0) == 0xC0 && at + 1 < utf8.size()) {
      bytes += static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++at]) & 0x3F));
    } else {
      bytes += '?';
      while (at + 1 < utf8.size() && (static_cast<unsigned char>(utf8[at + 1]) & 0xC0) == 0x80) ++at;
    }
  }
  return bytes;
}

std::vector<std::string> IdsOf(const std::vector<Chunk>& chunks) {
  std::vector<std::string> ids;
  for (const Chunk& chunk : chunks) ids.push_back(chunk.id);
  return ids;
}

class ConversionTags : public RealEngineFixture {
 protected:
  std::string Out(const std::string& name) const { return (m_root / "out" / name).string(); }

  // A two-second signal encoded with `codec`, tagged with `tags`.
  std::string MakeSource(const std::string& name, const std::vector<std::string>& codec,
                         const std::map<std::string, std::string>& tags) const {
    std::vector<std::string> args = {"-f", "lavfi", "-i", TestSignal(44100, 2, 2.0)};
    args.insert(args.end(), codec.begin(), codec.end());
    for (const auto& [key, value] : tags) args.insert(args.end(), {"-metadata", key + "=" + value});
    const std::string path = (m_root / name).string();
    EXPECT_TRUE(MakeWithFfmpeg(args, path)) << name;
    return path;
  }

  // Converts to MP3 128 kbit/s 44100 Hz stereo.
  std::string Convert(const std::string& source, const std::string& targetName) {
    AudioConvert convert;
    int index = -1;
    for (int i = 0; i < convert.GetFormatCount() && index < 0; ++i)
      if (convert.GetFormatName(i) == "128 kBit/s, 44100 Hz, 立体声") index = i;
    EXPECT_GE(index, 0);
    const std::string target = Out(targetName);
    EXPECT_EQ(convert.Convert(source, target, index), 1) << source;
    return target;
  }
};

TEST_F(ConversionTags, TaggedSourcesKeepTheirTagsInTheTarget) {
  struct Case {
    const char* name;
    std::vector<std::string> codec;
  };
  const Case cases[] = {
      {"tagged.flac", {"-c:a", "flac"}},
      {"tagged.mp3", {"-c:a", "libmp3lame", "-b:a", "192k", "-id3v2_version", "3"}},
      // RIFF/WAVE PCM, which the graph renders through the WAVE Parser.
      {"tagged.wav", {"-c:a", "pcm_s16le"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = Convert(MakeSource(c.name, c.codec, kTags), std::string(c.name) + ".wav");

    const std::vector<Chunk> chunks = ChunksOf(ReadFile(target));
    EXPECT_EQ(IdsOf(chunks), (std::vector<std::string>{"fmt ", "fact", "data", "LIST"}));
    EXPECT_EQ(Probe(target, "stream", "codec_name"), "mp3");
    for (const auto& [key, value] : kTags) EXPECT_EQ(Probe(target, "format_tags", key), value) << key;

    // mediainfo names the entries its own way (IART "Director", IPRD
    // "OriginalSourceForm/Name") and reads their text as Latin-1, as RIFF
    // readers of its age do: byte for byte it is the UTF-8 written.
    std::string mediainfo;
    ASSERT_TRUE(RunProgramForOutput({"mediainfo",
                                     "--Inform=General;%Title%|%Director%|%OriginalSourceForm/Name%|%Part/Position%|"
                                     "%Recorded_Date%|%Genre%|%Comment%",
                                     target},
                                    mediainfo));
    EXPECT_EQ(Latin1Bytes(mediainfo), "测试标题|Artist|专辑 · Album|3|2024|民谣|评论 ok");
  }
}

// A RIFF/WAVE file may keep its LIST chunk after the data, as this
// program's own targets do: those tags are found and kept as well.
TEST_F(ConversionTags, AWaveSourcesTagsAfterItsDataAreKept) {
  const std::string source =
      MakeSource("late.wav", {"-c:a", "pcm_s16le", "-fflags", "+bitexact", "-map_metadata", "-1"}, {});
  std::string file = ReadFile(source);
  ASSERT_EQ(IdsOf(ChunksOf(file)), (std::vector<std::string>{"fmt ", "data"}));
  // "INFO", then "INAM" of 5 bytes, "Late" and its 0, and a pad byte.
  const std::string list("LIST\x12\0\0\0INFOINAM\x05\0\0\0Late\0\0", 26);
  file += list;
  const std::uint32_t riffSize = static_cast<std::uint32_t>(file.size() - 8);
  std::memcpy(file.data() + 4, &riffSize, 4);
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out << file;
  }
  ASSERT_EQ(IdsOf(ChunksOf(ReadFile(source))), (std::vector<std::string>{"fmt ", "data", "LIST"}));

  const std::string target = Convert(source, "late.wav");
  EXPECT_EQ(IdsOf(ChunksOf(ReadFile(target))), (std::vector<std::string>{"fmt ", "fact", "data", "LIST"}));
  EXPECT_EQ(Probe(target, "format_tags", "title"), "Late");
}

// Without tags the target is what it always was: the format, the frame
// count and the data, and nothing after them.
TEST_F(ConversionTags, UntaggedSourcesGiveNoInfoChunk) {
  const std::string wave = MakeSource("plain.wav", {"-c:a", "pcm_s16le", "-map_metadata", "-1"}, {});
  const std::string flac = MakeSource("plain.flac", {"-c:a", "flac", "-map_metadata", "-1"}, {});
  for (const std::string& source : {wave, flac}) {
    SCOPED_TRACE(source);
    const std::string target = Convert(source, "plain.wav");
    EXPECT_EQ(IdsOf(ChunksOf(ReadFile(target))), (std::vector<std::string>{"fmt ", "fact", "data"}));
  }
}

// Tags add their chunk and change nothing else: the same signal with and
// without them gives the same file up to the end of the data, but for the
// RIFF size, which counts the chunk.
TEST_F(ConversionTags, TagsOnlyAddTheirChunk) {
  const std::vector<std::string> pcm = {"-c:a", "pcm_s16le", "-fflags", "+bitexact"};
  std::vector<std::string> untagged = pcm;
  untagged.insert(untagged.end(), {"-map_metadata", "-1"});
  const std::string plain = ReadFile(Convert(MakeSource("plain.wav", untagged, {}), "plain.wav"));
  const std::string tagged = ReadFile(Convert(MakeSource("tagged.wav", pcm, kTags), "tagged.wav"));
  const std::vector<Chunk> chunks = ChunksOf(tagged);
  ASSERT_EQ(IdsOf(chunks), (std::vector<std::string>{"fmt ", "fact", "data", "LIST"}));
  const std::size_t listStart = chunks.back().offset - 8;
  ASSERT_EQ(listStart, plain.size());
  EXPECT_EQ(Le32(tagged, 4), Le32(plain, 4) + tagged.size() - plain.size());
  EXPECT_EQ(tagged.substr(8, listStart - 8), plain.substr(8));
}

// Only the seven tags go over, and a tag the source leaves empty is left
// out rather than written empty.
TEST_F(ConversionTags, OnlyTheSevenTagsGoOverAndEmptyOnesAreLeftOut) {
  const std::string source =
      MakeSource("some.flac", {"-c:a", "flac"}, {{"title", "Only"}, {"artist", ""}, {"composer", "Someone"}});
  const std::string target = Convert(source, "some.wav");
  const std::string file = ReadFile(target);
  const std::vector<Chunk> chunks = ChunksOf(file);
  ASSERT_EQ(IdsOf(chunks), (std::vector<std::string>{"fmt ", "fact", "data", "LIST"}));
  const Chunk& list = chunks.back();
  // "INFO", then one entry: "INAM", its size 5 with the 0, "Only", 0, pad.
  EXPECT_EQ(file.substr(list.offset, list.size), std::string("INFOINAM\x05\0\0\0Only\0\0", 18));
}

}  // namespace
