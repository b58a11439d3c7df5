// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain values written over the fields that the audio file writer
// reserves (ReplayGainPatch.h), and into finished files (ReplayGainUpdate.h),
// read back with ffprobe and decoded with ffmpeg, whose Ogg demuxer checks
// each page's checksum: every type takes new values in place at the
// fields' width and refuses what does not fit; an Ogg value cut by a page
// boundary is written across it; a finished file takes them in place, or
// through a copy where the bytes span pages, or is written anew where it
// has no fields; a RIFF/WAVE file is left alone. (A read-only file goes
// through a copy too, which root, who runs the tests, cannot be shown.)
#include "platform/dshow/ffmpeg/CFfmpegAudioFileWriter.h"
#include "platform/dshow/ffmpeg/FfmpegAudioTags.h"
#include "platform/dshow/ffmpeg/ReplayGainPatch.h"
#include "platform/dshow/ffmpeg/ReplayGainUpdate.h"

#include "FfmpegTestSupport.h"
#include "platform/dshow/dshow_types.h"
#include "platform/posix/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kRate = 44100;

CWaveFormatBlock Stereo16() {
  return CWaveFormatBlock(WAVEFORMATEX{WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0}, {});
}

// Half a second of a tone, 16-bit stereo.
std::vector<BYTE> Tone() {
  std::vector<BYTE> pcm(kRate / 2 * 4);
  for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
    const auto sample = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 440.0 * double(i / 2) / kRate)));
    std::memcpy(&pcm[2 * i], &sample, 2);
  }
  return pcm;
}

// Where ffprobe shows a type's tags (Ogg's are the stream's) and under
// which names (as FFmpeg's demuxers give them).
struct TypeCase {
  AudioFileType type;
  const char* section;
  const char* trackGain;
  const char* albumGain;  // Opus: R128_*, in Q7.8 dB
};
const TypeCase kTypes[] = {
    {AudioFileType::kMp3, "format_tags", "replaygain_track_gain", "replaygain_album_gain"},
    {AudioFileType::kOpus, "stream_tags", "R128_TRACK_GAIN", "R128_ALBUM_GAIN"},
    {AudioFileType::kAac, "format_tags", "replaygain_track_gain", "replaygain_album_gain"},
    {AudioFileType::kFlac, "format_tags", "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN"},
    {AudioFileType::kVorbis, "stream_tags", "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN"},
};

// What ffmpeg says while it decodes `path`: nothing for a sound file.
std::string DecodeErrors(const std::string& path) {
  std::string errors;
  RunProgramForOutput({"sh", "-c", "ffmpeg -nostdin -v error -i \"$0\" -f null - 2>&1", path}, errors);
  return errors;
}

ino_t Inode(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

class ReplayGainPatch : public ::testing::Test {
 protected:
  // A measured file of `type`, its album's fields reserved or not.
  std::string Write(const std::string& name, AudioFileType type, bool album, const CAudioTags& tags = {}) {
    const std::string path = m_folder.Path(name + AudioFileTypeExtension(type));
    CAudioFileOptions options;
    options.writeTrackGain = true;
    options.reserveAlbumGain = album;
    CFfmpegAudioFileWriter writer;
    EXPECT_EQ(writer.Open(path, DefaultAudioFileSetting(type), Stereo16(), tags, options), S_OK);
    EXPECT_EQ(writer.Write(Tone()), S_OK);
    EXPECT_EQ(writer.Finish(), S_OK);
    return path;
  }

  TemporaryFolder m_folder;
};

TEST_F(ReplayGainPatch, EveryTypeTakesNewValuesOverItsFieldsAndRefusesWhatDoesNotFit) {
  CReplayGain values;
  values.trackGain = -7.03;
  values.trackPeak = 0.5;
  values.albumGain = 12.5;
  values.albumPeak = 0.75;
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(AudioFileTypeName(c.type));
    const std::string path = Write("patched", c.type, true);
    const auto size = std::filesystem::file_size(path);
    UniqueFd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(file);
    EXPECT_EQ(AudioFileTypeOf(file.Get()), c.type);
    const std::vector<std::pair<std::string, std::string>> fields = ReplayGainFields(values, c.type);
    std::vector<CFilePatch> patches;
    ASSERT_EQ(PlanReplayGainPatches(file.Get(), c.type, fields, patches), 0);
    ASSERT_EQ(WritePatches(file.Get(), patches), 0);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    const bool r128 = c.type == AudioFileType::kOpus;
    EXPECT_EQ(Probe(path, c.section, c.trackGain), r128 ? "-03080" : "-07.03 dB");
    EXPECT_EQ(Probe(path, c.section, c.albumGain), r128 ? "+01920" : "+12.50 dB");
    EXPECT_EQ(DecodeErrors(path), "");

    // A value of another width, and a field the file does not have.
    EXPECT_EQ(PlanReplayGainPatches(file.Get(), c.type, {{fields[0].first, "-7.03 dB"}}, patches), EINVAL);
    EXPECT_TRUE(patches.empty());
    EXPECT_EQ(PlanReplayGainPatches(file.Get(), c.type, {{"REPLAYGAIN_REFERENCE_LOUDNESS", "89.0 dB"}}, patches),
              EINVAL);
    const std::string trackOnly = Write("track-only", c.type, false);
    UniqueFd other(::open(trackOnly.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(PlanReplayGainPatches(other.Get(), c.type, ReplayGainFields(values, c.type), patches), EINVAL);
  }
  const std::string wave = m_folder.Path("plain.wav");
  WriteWave(wave, Stereo16(), Tone(), 0);
  UniqueFd file(::open(wave.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(AudioFileTypeOf(file.Get()), std::nullopt);
}

// The comment header of an Ogg file with a long comment before the gains
// goes over two pages; one length puts the page boundary inside a value.
TEST_F(ReplayGainPatch, AnOggValueCutByAPageBoundaryIsWrittenAcrossIt) {
  CReplayGain values;
  values.trackGain = -1.0;
  values.albumGain = -2.0;
  const std::vector<std::pair<std::string, std::string>> fields = ReplayGainFields(values, AudioFileType::kOpus);
  bool cut = false;
  for (std::size_t length = 64990; length < 65040 && !cut; ++length) {
    CAudioTags tags;
    tags.comment = std::string(length, 'c');
    const std::string path = Write("long", AudioFileType::kOpus, true, tags);
    const std::vector<uint8_t> bytes = ReadFile(path);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t value = text.find("R128_TRACK_GAIN=");
    ASSERT_NE(value, std::string::npos);
    // A page header between the name and where the value would end.
    cut = text.find("OggS", value) < value + 16 + 6 + 27 + 255;
    if (!cut) continue;
    UniqueFd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    std::vector<CFilePatch> patches;
    ASSERT_EQ(PlanReplayGainPatches(file.Get(), AudioFileType::kOpus, fields, patches), 0);
    ASSERT_EQ(WritePatches(file.Get(), patches), 0);
    EXPECT_EQ(Probe(path, "stream_tags", "R128_TRACK_GAIN"), "-01536");
    EXPECT_EQ(Probe(path, "stream_tags", "R128_ALBUM_GAIN"), "-01792");
    EXPECT_EQ(DecodeErrors(path), "");
  }
  EXPECT_TRUE(cut) << "no length cut the value";
}

TEST_F(ReplayGainPatch, AFinishedFileTakesAnAlbumsGainInPlaceThroughACopyOrWrittenAnew) {
  CReplayGain album;
  album.albumGain = -4.25;
  album.albumPeak = 0.9;
  // Fields within one page: in place.
  const std::string flac = Write("in-place", AudioFileType::kFlac, true);
  const ino_t inode = Inode(flac);
  ASSERT_EQ(UpdateReplayGain(flac, album), S_OK);
  EXPECT_EQ(Inode(flac), inode);
  EXPECT_EQ(Probe(flac, "format_tags", "REPLAYGAIN_ALBUM_GAIN"), "-04.25 dB");
  EXPECT_EQ(Probe(flac, "format_tags", "REPLAYGAIN_ALBUM_PEAK"), "0.900000");

  // An Ogg page whose checksum and values lie pages apart: through a copy
  // that takes the file's place.
  CAudioTags tags;
  tags.comment = std::string(6000, 'c');
  const std::string opus = Write("far", AudioFileType::kOpus, true, tags);
  const ino_t before = Inode(opus);
  ASSERT_EQ(UpdateReplayGain(opus, album), S_OK);
  EXPECT_NE(Inode(opus), before);
  EXPECT_EQ(Probe(opus, "stream_tags", "R128_ALBUM_GAIN"), "-02368");
  EXPECT_EQ(DecodeErrors(opus), "");
  EXPECT_EQ(m_folder.Names().size(), 2u) << "nothing is left beside the files";

  // Without the album's fields: written anew, its track gain kept.
  const std::string vorbis = Write("no-fields", AudioFileType::kVorbis, false);
  const std::string trackGain = Probe(vorbis, "stream_tags", "REPLAYGAIN_TRACK_GAIN");
  ASSERT_EQ(UpdateReplayGain(vorbis, album), S_OK);
  EXPECT_EQ(Probe(vorbis, "stream_tags", "REPLAYGAIN_ALBUM_GAIN"), "-04.25 dB");
  EXPECT_EQ(Probe(vorbis, "stream_tags", "REPLAYGAIN_TRACK_GAIN"), trackGain);

  // RIFF/WAVE has no place for it, and stays as it was.
  const std::string wave = m_folder.Path("plain.wav");
  WriteWave(wave, Stereo16(), Tone(), 0);
  const std::vector<uint8_t> bytes = ReadFile(wave);
  EXPECT_EQ(UpdateReplayGain(wave, album), VFW_E_UNSUPPORTED_STREAM);
  EXPECT_EQ(ReadFile(wave), bytes);
}

}  // namespace
