// SPDX-License-Identifier: GPL-3.0-or-later
// The output types through the real engine, read back with tools no one
// here wrote: mutagen (read_tags.py), metaflac, ffprobe and file. One
// tagged source with a cover goes to every type; each target holds the
// tags in its container's own form, the cover, and decodes to the source's
// number of samples (AAC: up to its last frame's padding more).
#include "MediaTools.h"
#include "ReadBack.h"
#include "RealEngineFixture.h"
#include "conversion/AudioConvert.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The fixture's tagged source is made at this rate and both it and its targets are counted at it,
// so the sample counts compare directly: 3 seconds are 132300.
constexpr int kRate = 44100;

// MakeTaggedSource has to run before m_coverSize is read, as it is what sets it.
class OutputTypes : public RealEngineFixture {
 protected:
  // A 3-second tagged stereo FLAC with a PNG cover.
  std::string MakeTaggedSource() {
    const std::string cover = (m_root / "cover.png").string();
    // The helper returns a value, so it can't use ASSERT: a failed ffmpeg run is recorded and the
    // code goes on. The caller's check of the source's sample count is what stops the test.
    EXPECT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v", "1"}, cover));
    const std::string source = (m_root / "tagged.flac").string();
    // Input 0 is the signal and input 1 the cover, and both are mapped into the one file. Copying
    // the video stream keeps the PNG's bytes, so its file size still holds later. The attached_pic
    // disposition makes it a picture instead of a video track, and the stream comment "Cover
    // (front)" is how FFmpeg is told picture type 3.
    EXPECT_TRUE(MakeWithFfmpeg({"-f",
                                "lavfi",
                                "-i",
                                TestSignal(kRate, 2, 3.0),
                                "-i",
                                cover,
                                "-map",
                                "0",
                                "-map",
                                "1",
                                "-c:a",
                                "flac",
                                "-c:v",
                                "copy",
                                "-disposition:v",
                                "attached_pic",
                                "-metadata:s:v",
                                "comment=Cover (front)",
                                "-metadata",
                                "title=标题 Title",
                                "-metadata",
                                "artist=Artist",
                                "-metadata",
                                "album=专辑",
                                "-metadata",
                                "album_artist=Album Artist",
                                "-metadata",
                                "track=3/9",
                                "-metadata",
                                "disc=1/2",
                                "-metadata",
                                "date=2024",
                                "-metadata",
                                "genre=Folk",
                                "-metadata",
                                "comment=评论",
                                "-metadata",
                                "composer=Composer"},
                               source));
    m_coverSize = ReadFile(cover).size();
    return source;
  }

  // Bytes of the cover's PNG file; 0 until MakeTaggedSource has run.
  std::size_t m_coverSize = 0;
};

TEST_F(OutputTypes, EveryTypeKeepsTagsCoverAndLength) {
  struct Case {
    // Goes into ConversionOutput::type and also picks the target's extension.
    const char* type;
    const char* kind;  // mutagen's class
    // Tags that must be there, keyed as ReadTagsWithMutagen returns them. Others in the target are
    // not looked at.
    std::map<std::string, std::string> tags;
    // How many samples a target may hold beyond the source's; fewer than the source is a failure
    // for each type.
    int extraFrames;  // AAC decodes its last frame's padding
  };
  // Shared by Opus, FLAC and Vorbis. Number and total are separate fields here, so the source's
  // track 3/9 is expected as tracknumber 3 and tracktotal 9, and its comment comes back as
  // description.
  const std::map<std::string, std::string> vorbis = {
      {"title", "标题 Title"}, {"artist", "Artist"}, {"album", "专辑"},       {"albumartist", "Album Artist"},
      {"tracknumber", "3"},    {"tracktotal", "9"},  {"discnumber", "1"},     {"disctotal", "2"},
      {"date", "2024"},        {"genre", "Folk"},    {"description", "评论"}, {"composer", "Composer"}};
  // AAC's allowance is one frame of 1024 samples: 132300 samples fill 129 frames and 204 samples
  // of another, so decoding that one whole gives up to 820 more.
  const Case cases[] = {
      {"mp3",
       "MP3",
       {
           {"id3_version", "2.3"},
           {"TIT2", "标题 Title"},
           {"TPE1", "Artist"},
           {"TALB", "专辑"},
           {"TPE2", "Album Artist"},
           {"TRCK", "3/9"},
           {"TPOS", "1/2"},
           {"TDRC", "2024"},
           {"TCON", "Folk"},
           {"COMM", "评论"},
           {"TCOM", "Composer"},
       },
       0},
      {"opus", "OggOpus", vorbis, 0},
      {"aac",
       "MP4",
       {{"©nam", "标题 Title"},
        {"©ART", "Artist"},
        {"©alb", "专辑"},
        {"aART", "Album Artist"},
        {"trkn", "3/9"},
        {"disk", "1/2"},
        {"©day", "2024"},
        {"©gen", "Folk"},
        {"©cmt", "评论"},
        {"©wrt", "Composer"}},
       1024},
      {"flac", "FLAC", vorbis, 0},
      {"vorbis", "OggVorbis", vorbis, 0},
  };
  const std::string source = MakeTaggedSource();
  const long long sourceFrames = DecodedFrames(source, kRate);
  // Each target is measured against this count, so a source of the wrong length must end the test
  // here.
  ASSERT_EQ(sourceFrames, 3 * kRate);
  // One converter serves all the types in turn, so a conversion must leave it fit for the next.
  AudioConvert convert;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string target = (m_root / "out" / (std::string("tagged") + OutputTypeExtension(c.type))).string();
    ConversionOutput output;
    output.type = c.type;
    ASSERT_EQ(convert.Convert(source, target, output), 1);
    EXPECT_EQ(convert.LastFailure(), ConversionFailure::kNone);

    std::map<std::string, std::string> tags = ReadTagsWithMutagen(target);
    EXPECT_EQ(tags["kind"], c.kind);
    // Looking up a key that is missing gives an empty string, so a lost tag fails as a mismatch
    // under its key.
    for (const auto& [key, value] : c.tags) EXPECT_EQ(tags[key], value) << key;
    // MIME type, picture type 3 (front cover) and size in bytes: the cover must arrive without
    // being encoded again to another size.
    EXPECT_EQ(tags["picture"], "image/png 3 " + std::to_string(m_coverSize));

    const long long frames = DecodedFrames(target, kRate);
    EXPECT_GE(frames, sourceFrames);
    EXPECT_LE(frames, sourceFrames + c.extraFrames);
  }

  // The MP3 is an MPEG stream behind its ID3v2.3 tag, VBR by its Xing frame.
  const std::string mp3 = (m_root / "out" / "tagged.mp3").string();
  std::string kind;
  ASSERT_TRUE(RunProgramForOutput({"file", "-b", mp3}, kind));
  // rfind from position 0 can match only at the start, so this is a prefix test; what file says
  // after it may vary.
  EXPECT_EQ(kind.rfind("Audio file with ID3 version 2.3.0", 0), 0u) << kind;
  // An MP3 stream inside a RIFF/WAVE file would be probed as "wav".
  EXPECT_EQ(Probe(mp3, "format", "format_name"), "mp3");
  // FLAC keeps the source's samples exactly, and metaflac sees the picture.
  const std::string flac = (m_root / "out" / "tagged.flac").string();
  std::string md5Source, md5Target, pictures;
  // This sum is stored in the FLAC header and covers the unencoded samples, so differing
  // compression or tags don't affect it.
  ASSERT_TRUE(RunProgramForOutput({"metaflac", "--show-md5sum", source}, md5Source));
  ASSERT_TRUE(RunProgramForOutput({"metaflac", "--show-md5sum", flac}, md5Target));
  EXPECT_EQ(md5Target, md5Source);
  ASSERT_TRUE(RunProgramForOutput({"metaflac", "--list", "--block-type=PICTURE", flac}, pictures));
  EXPECT_NE(pictures.find("type: 3 (Cover (front))"), std::string::npos) << pictures;
  EXPECT_NE(pictures.find("MIME type: image/png"), std::string::npos) << pictures;
}

// FLAC keeps what the source has, through the FFmpeg source's deep PCM:
// its samples (the STREAMINFO MD5 of the decoded audio is the source's), its
// bits and its channels.
TEST_F(OutputTypes, FlacKeepsTheSourcesSamplesBitsAndChannels) {
  struct Case {
    const char* what;
    // For 24 bits the FLAC encoder takes samples in 32-bit containers, and bits_per_raw_sample
    // states the real depth.
    std::vector<std::string> make;
    const char* bits;
    const char* channels;
  };
  const Case cases[] = {
      {"16-bit stereo", {"-ac", "2", "-sample_fmt", "s16"}, "16", "2"},
      {"24-bit stereo", {"-ac", "2", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, "24", "2"},
      {"24-bit 5.1", {"-ac", "6", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, "24", "6"},
  };
  AudioConvert convert;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share both file names, so from the second on the conversion replaces the target of
    // the case before.
    const std::string source = (m_root / "deep.flac").string();
    // Noise fills the low bits too, so a pass through 16 bits would change the MD5 of the 24-bit
    // cases.
    std::vector<std::string> args = {"-f", "lavfi", "-i", "anoisesrc=a=0.5:d=2:r=48000"};
    args.insert(args.end(), c.make.begin(), c.make.end());
    args.insert(args.end(), {"-c:a", "flac"});
    ASSERT_TRUE(MakeWithFfmpeg(args, source));
    const std::string target = (m_root / "out" / "deep.flac").string();
    ConversionOutput output;
    output.type = "flac";
    ASSERT_EQ(convert.Convert(source, target, output), 1);
    std::string md5Source, md5Target, bits, channels, rate;
    ASSERT_TRUE(RunProgramForOutput({"metaflac", "--show-md5sum", source}, md5Source));
    ASSERT_TRUE(RunProgramForOutput({"metaflac", "--show-md5sum", target}, md5Target));
    ASSERT_TRUE(RunProgramForOutput({"metaflac", "--show-bps", target}, bits));
    ASSERT_TRUE(RunProgramForOutput({"metaflac", "--show-channels", target}, channels));
    ASSERT_TRUE(RunProgramForOutput({"metaflac", "--show-sample-rate", target}, rate));
    EXPECT_EQ(md5Target, md5Source);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(rate, "48000");
  }
}

// The lossy types keep the source's channels as far as the codec goes:
// 5.1 stays 5.1, but for MP3, which has two.
TEST_F(OutputTypes, LossyTypesKeepTheSourcesChannelsAsTheCodecAllows) {
  const std::string source = (m_root / "surround.flac").string();
  // Six channels are built from the signal's two, each fed by one of them, so none is silent by
  // construction.
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(kRate, 2, 1.0), "-af",
                              "pan=5.1|FL=c0|FR=c1|FC=c0|LFE=c1|BL=c0|BR=c1", "-c:a", "flac"},
                             source));
  const std::pair<const char*, const char*> cases[] = {{"mp3", "2"}, {"opus", "6"}, {"aac", "6"}, {"vorbis", "6"}};
  AudioConvert convert;
  for (const auto& [type, channels] : cases) {
    SCOPED_TRACE(type);
    const std::string target = (m_root / "out" / (std::string("surround") + OutputTypeExtension(type))).string();
    ConversionOutput output;
    output.type = type;
    ASSERT_EQ(convert.Convert(source, target, output), 1);
    // Probe gives text, so the expected counts are strings as well.
    EXPECT_EQ(Probe(target, "stream", "channels"), channels);
  }
}

}  // namespace
