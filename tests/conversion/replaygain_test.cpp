// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain through the real engine, against FFmpeg's ebur128 filter (a
// measure no one here wrote): each type's track gain agrees with it within
// 0.1 dB, in the container's own tag (Opus: RFC 7845's R128_TRACK_GAIN,
// towards -23 LUFS); an album's files, measured each in its own
// conversion, get one album gain that agrees with the filter's measure of
// them together, written without encoding them again: their length, tags
// and track gains stay.
#include "MediaTools.h"
#include "ReadBack.h"
#include "RealEngineFixture.h"
#include "conversion/AlbumGain.h"
#include "conversion/AudioConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr int kRate = 44100;
constexpr double kTolerance = 0.1;  // dB

// The integrated loudness of `inputs` played one after the other, as
// FFmpeg's ebur128 filter measures it.
double FilterLoudness(const std::vector<std::string>& inputs, const std::string& log) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel", "error"};
  std::string graph;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    argv.insert(argv.end(), {"-i", inputs[i]});
    graph += "[" + std::to_string(i) + ":a]";
  }
  graph += "concat=n=" + std::to_string(inputs.size()) +
           ":v=0:a=1,ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" + log;
  argv.insert(argv.end(), {"-filter_complex", graph, "-f", "null", "-"});
  EXPECT_TRUE(RunProgram(argv));
  std::ifstream in(log);
  double loudness = NAN;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("lavfi.r128.I=", 0) == 0) loudness = std::stod(line.substr(13));
  return loudness;
}

struct TypeTags {
  const char* type;
  std::string trackGain;  // the tag as read_tags.py names it
  std::string albumGain;
  bool r128;        // Opus: Q7.8 dB towards -23 LUFS
  int extraFrames;  // AAC decodes its last frame's padding
};

const TypeTags kTypes[] = {
    {"mp3", "TXXX:REPLAYGAIN_TRACK_GAIN", "TXXX:REPLAYGAIN_ALBUM_GAIN", false, 0},
    {"opus", "r128_track_gain", "r128_album_gain", true, 0},
    {"aac", "----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN", "----:com.apple.iTunes:REPLAYGAIN_ALBUM_GAIN", false, 1024},
    {"flac", "replaygain_track_gain", "replaygain_album_gain", false, 0},
    {"vorbis", "replaygain_track_gain", "replaygain_album_gain", false, 0},
};

// The gain a tag's text gives, in ReplayGain's terms (towards -18 LUFS).
double GainOf(const std::string& text, bool r128) {
  if (text.empty()) return NAN;
  return r128 ? std::stod(text) / 256.0 + 5.0 : std::stod(text);
}

class ReplayGain : public RealEngineFixture {
 protected:
  std::string MakeTrack(const std::string& name, double volume) const {
    std::filesystem::create_directories(m_root / "album");
    const std::string path = (m_root / "album" / name).string();
    EXPECT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(kRate, 2, 6.0), "-af",
                                "volume=" + std::to_string(volume), "-c:a", "flac", "-metadata", "title=" + name},
                               path));
    return path;
  }

  std::string Target(const std::string& name, const char* type) const {
    return (m_root / "out" / (name + OutputTypeExtension(type))).string();
  }
};

TEST_F(ReplayGain, EveryAlbumTrackAndTheAlbumAgreeWithTheEbur128Filter) {
  const std::vector<std::string> tracks = {MakeTrack("quiet.flac", 0.1), MakeTrack("middle.flac", 0.5),
                                           MakeTrack("loud.flac", 1.0)};
  std::vector<double> trackGains;
  for (std::size_t i = 0; i < tracks.size(); ++i)
    trackGains.push_back(-18.0 - FilterLoudness({tracks[i]}, (m_root / ("track" + std::to_string(i))).string()));
  const double albumGain = -18.0 - FilterLoudness(tracks, (m_root / "album.log").string());
  ASSERT_TRUE(std::isfinite(albumGain));
  std::vector<long long> sourceFrames;
  for (const std::string& track : tracks) sourceFrames.push_back(DecodedFrames(track, kRate));

  AudioConvert convert;
  for (const TypeTags& type : kTypes) {
    SCOPED_TRACE(type.type);
    std::vector<std::shared_ptr<const CLoudnessMeasurement>> measured;
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      ConversionOutput output;
      output.type = type.type;
      output.replayGain = true;
      targets.push_back(Target("track" + std::to_string(i), type.type));
      ASSERT_EQ(convert.Convert(tracks[i], targets.back(), output), 1);
      ASSERT_TRUE(convert.LastLoudness());
      measured.push_back(convert.LastLoudness());
      EXPECT_NEAR(GainOf(ReadTagsWithMutagen(targets.back())[type.trackGain], type.r128), trackGains[i], kTolerance)
          << i;
    }
    const std::optional<AlbumGain> album = CombineAlbumLoudness(measured);
    ASSERT_TRUE(album);
    EXPECT_NEAR(album->gain, albumGain, kTolerance);
    for (const std::string& target : targets) ASSERT_EQ(WriteAlbumGain(target, *album), ConversionFailure::kNone);

    std::string albumText;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      std::map<std::string, std::string> tags = ReadTagsWithMutagen(targets[i]);
      if (i == 0) albumText = tags[type.albumGain];
      EXPECT_EQ(tags[type.albumGain], albumText) << "one album, one album gain";
      EXPECT_NEAR(GainOf(tags[type.albumGain], type.r128), albumGain, kTolerance);
      EXPECT_NEAR(GainOf(tags[type.trackGain], type.r128), trackGains[i], kTolerance) << i;
      const long long frames = DecodedFrames(targets[i], kRate);
      EXPECT_GE(frames, sourceFrames[i]);
      EXPECT_LE(frames, sourceFrames[i] + type.extraFrames);
    }
    EXPECT_FALSE(albumText.empty());
  }
}

// The album's rewrite takes only the types whose tags the engine writes.
TEST_F(ReplayGain, RiffMp3TargetsHaveNoAlbumGain) {
  const std::string track = MakeTrack("one.flac", 0.5);
  AudioConvert convert;
  ConversionOutput output;
  const std::string target = Target("one", "riff-mp3") + ".mp3";
  ASSERT_EQ(convert.Convert(track, target, output), 1);
  EXPECT_FALSE(convert.LastLoudness());
  const std::string before = ReadFile(target);
  EXPECT_EQ(WriteAlbumGain(target, AlbumGain{-3.0, 0.5}), ConversionFailure::kOther);
  EXPECT_EQ(ReadFile(target), before);
  EXPECT_EQ(OutFolder(), std::vector<std::filesystem::path>{"one.mp3"});
}

}  // namespace
