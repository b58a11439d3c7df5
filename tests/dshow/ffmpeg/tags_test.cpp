// SPDX-License-Identifier: GPL-3.0-or-later
// The tags the FFmpeg source reads, from each kind of container: the file's
// own metadata (ID3, FLAC, MP4, Matroska) or its audio stream's (Ogg and
// Opus carry their comments there).
#include "platform/dshow/ffmpeg/CFfmpegAudioDecoder.h"
#include "platform/dshow/riff_info.h"

#include "FfmpegTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FfmpegSourceTags, ReadsTheSevenTagsFromEveryContainer) {
  struct Case {
    const char* file;
    std::vector<std::string> codec;
  };
  // ffmpeg takes the container from the name's extension, so the arguments need to name the codec
  // and nothing more.
  const Case cases[] = {
      {"a.mp3", {"-c:a", "libmp3lame"}}, {"a.flac", {"-c:a", "flac"}}, {"a.ogg", {"-c:a", "libvorbis"}},
      {"a.opus", {"-c:a", "libopus"}},   {"a.m4a", {"-c:a", "aac"}},   {"a.mka", {"-c:a", "flac"}},
  };
  const CInfoTags expected = {
      {FourCc("INAM"), "标题"}, {FourCc("IART"), "Artist"}, {FourCc("IPRD"), "Album"}, {FourCc("IPRT"), "7"},
      {FourCc("ICRD"), "2021"}, {FourCc("IGNR"), "Jazz"},   {FourCc("ICMT"), "备注"},
  };
  TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {"-f", "lavfi", "-i", TestSignal(48000, 2, 0.5)};
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    // The composer goes into the command like the rest but has no entry in `expected`, so
    // comparing the whole list also fails when a tag beyond the seven gets through.
    for (const char* tag : {"title=标题", "artist=Artist", "album=Album", "track=7", "date=2021", "genre=Jazz",
                            "comment=备注", "composer=Not copied"})
      args.insert(args.end(), {"-metadata", tag});
    const std::string path = folder.Path(c.file);
    ASSERT_TRUE(MakeWithFfmpeg(args, path));
    CFfmpegAudioDecoder decoder;
    ASSERT_EQ(decoder.Open(path), S_OK);
    EXPECT_EQ(decoder.Tags(), expected);
  }
}

TEST(FfmpegSourceTags, AnUntaggedFileHasNone) {
  TemporaryFolder folder;
  const std::string path = folder.Path("plain.mp3");
  // `-map_metadata -1` drops what the input brings. The other two options keep the MP3 muxer from
  // writing its own frames: the Xing frame, which can name the encoder, and the ID3v2 header.
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 1, 0.5), "-c:a", "libmp3lame", "-map_metadata",
                              "-1", "-write_xing", "0", "-id3v2_version", "0"},
                             path));
  CFfmpegAudioDecoder decoder;
  // The file must still open, since a missing tag header is no error; without this check an empty
  // list could come from a decoder that read nothing.
  ASSERT_EQ(decoder.Open(path), S_OK);
  EXPECT_TRUE(decoder.Tags().empty());
}

}  // namespace
