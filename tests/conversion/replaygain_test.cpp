// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain through the real engine, against FFmpeg's ebur128 filter (a
// measure no one here wrote): each type's track gain agrees with it within
// 0.1 dB, in the container's own tag (Opus: RFC 7845's R128_TRACK_GAIN,
// towards -23 LUFS); an album's files, measured each in its own
// conversion, get one album gain that agrees with the filter's measure of
// them together, written without encoding them again (over the fields made
// for it, or writing the file anew where there are none): their length,
// tags and track gains stay. A target has the fields of what was measured,
// and no others.
#include "MediaTools.h"
#include "ReadBack.h"
#include "RealEngineFixture.h"
#include "conversion/AlbumGain.h"
#include "conversion/AudioConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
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

// The peak's tag beside a gain's, as read_tags.py names them.
std::string PeakOf(const std::string& gainTag) {
  const bool upper = gainTag.back() == 'N';
  return gainTag.substr(0, gainTag.size() - 4) + (upper ? "PEAK" : "peak");
}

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
  // With the album's fields made in each conversion, the album's gain goes
  // over them; without, each target is written anew.
  for (const bool albumFields : {true, false})
    for (const TypeTags& type : kTypes) {
      SCOPED_TRACE(std::string(type.type) + (albumFields ? ", album's fields made" : ", no album's fields"));
      std::vector<std::shared_ptr<const CLoudnessMeasurement>> measured;
      std::vector<std::string> targets;
      for (std::size_t i = 0; i < tracks.size(); ++i) {
        ConversionOutput output;
        output.type = type.type;
        output.replayGain = true;
        output.albumGain = albumFields;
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

// A target has the fields of what was measured for it, and no others: none
// without ReplayGain, and no album's before its album is measured.
TEST_F(ReplayGain, TheFieldsAreThoseOfWhatIsMeasured) {
  const std::string track = MakeTrack("one.flac", 0.5);
  struct Mode {
    const char* what;
    bool replayGain;
    bool albumGain;
  };
  const Mode modes[] = {{"off", false, false}, {"track", true, false}, {"album", true, true}};
  AudioConvert convert;
  for (const TypeTags& type : kTypes) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(std::string(type.type) + ", " + mode.what);
      ConversionOutput output;
      output.type = type.type;
      output.replayGain = mode.replayGain;
      output.albumGain = mode.albumGain;
      const std::string target = Target(std::string("one-") + mode.what, type.type);
      ASSERT_EQ(convert.Convert(track, target, output), 1);
      std::map<std::string, std::string> tags = ReadTagsWithMutagen(target);
      std::set<std::string> gains;
      for (const auto& [key, value] : tags)
        if (key.find("REPLAYGAIN") != std::string::npos || key.find("replaygain") != std::string::npos ||
            key.find("r128") != std::string::npos)
          gains.insert(key);
      std::set<std::string> expected;
      if (mode.replayGain) expected.insert(type.trackGain);
      if (mode.albumGain) expected.insert(type.albumGain);
      // The peaks beside the gains, but in Opus, which has none.
      if (!type.r128)
        for (const std::string& gain : std::set<std::string>(expected)) expected.insert(PeakOf(gain));
      EXPECT_EQ(gains, expected);
      // Until its album is measured, the album's gain is the track's.
      if (mode.albumGain) {
        EXPECT_EQ(tags[type.albumGain], tags[type.trackGain]);
      }
    }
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
