// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegAudioTags.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// EBU R128's reference, which RFC 7845 takes for Opus' R128 gains, lies
// 5 dB below ReplayGain 2.0's -18 LUFS.
constexpr double kR128BelowReplayGain = 5.0;

// An empty value counts as absent, so that Find goes on to the next key. The text returned still
// belongs to the dictionary.
const char* Lookup(const AVDictionary* metadata, const char* key) {
  // Without AV_DICT_MATCH_CASE the key matches in any case.
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value && entry->value[0] ? entry->value : nullptr;
}

// The first of `keys` that the file or else the stream has.
std::string Find(const AVFormatContext& file, const AVStream& audio, std::initializer_list<const char*> keys) {
  // All keys are tried on the file before the stream is asked: a "year" in the file wins over a
  // "date" in the stream.
  for (const AVDictionary* metadata :
       {static_cast<const AVDictionary*>(file.metadata), static_cast<const AVDictionary*>(audio.metadata)})
    for (const char* key : keys)
      if (const char* value = Lookup(metadata, key)) return value;
  return {};
}

// "3/12" as 3 and 12; a number alone keeps the total found elsewhere.
void SplitPosition(const std::string& text, std::string& number, std::string& total) {
  const std::size_t slash = text.find('/');
  // Without a slash `slash` is npos, and substr takes the whole text.
  number = text.substr(0, slash);
  // "3/" has nothing after the slash, so it keeps the earlier total as well.
  if (slash != std::string::npos && slash + 1 < text.size()) total = text.substr(slash + 1);
}

// Reads the number at the start and ignores what follows it, so "-07.03 dB" gives -7.03. Text
// without a leading number, or with one out of range, gives no value.
std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // strtod follows the locale's decimal point; these texts always use '.'.
  double value = 0;
  // from_chars accepts neither leading spaces nor a plus sign, and ReplayGainText writes a plus.
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, text.c_str() + text.size(), value);
  if (error != std::errc() || end == begin) return std::nullopt;
  return value;
}

// Null also tells ReadCoverPicture to pass over a picture of another codec.
const char* MimeTypeOf(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_MJPEG:
      return "image/jpeg";
    case AV_CODEC_ID_PNG:
      return "image/png";
    case AV_CODEC_ID_GIF:
      return "image/gif";
    case AV_CODEC_ID_BMP:
      return "image/bmp";
    case AV_CODEC_ID_WEBP:
      return "image/webp";
    default:
      return nullptr;
  }
}

void Set(AVDictionaryPtr& metadata, const char* key, const std::string& value) {
  // An empty value leaves the key out altogether, so no empty field reaches the muxer.
  if (value.empty()) return;
  // The dictionary is created by the first entry, hence the in-out pointer; FFmpeg copies both key
  // and text.
  av_dict_set(AVInOut(metadata), key, value.c_str(), 0);
}

// A total without a number is dropped, since "/12" would be no position.
std::string Position(const std::string& number, const std::string& total) {
  if (number.empty()) return {};
  return total.empty() ? number : number + "/" + total;
}

std::string FixedText(double value, int decimals) {
  char text[64];
  // to_chars ignores the locale and always writes a point.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(text, end) : std::string();
}

// `digits` with its sign always written and zeros before it up to `width`
// characters after the sign.
std::string SignedWidth(std::string digits, std::size_t width) {
  const bool negative = !digits.empty() && digits[0] == '-';
  // The sign comes off first so that the zeros land behind it: "-7.03" at width 5 becomes "7.03",
  // "07.03", then "-07.03".
  if (negative) digits.erase(0, 1);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return (negative ? "-" : "+") + digits;
}

// RFC 7845: a Q7.8 number of dB, as a decimal integer within 16 bits; it
// allows a sign and zeros before the digits, six characters in all.
std::string R128GainText(double replayGain) {
  // A gain of -7.03 dB is -12.03 dB against R128's reference, times 256 is -3079.68, rounded
  // -3080, written "-03080".
  const double steps = std::round((replayGain - kR128BelowReplayGain) * 256.0);
  // The clamp comes before the cast, because converting a double beyond int's range is undefined.
  return SignedWidth(std::to_string(static_cast<int>(std::fmax(-32768.0, std::fmin(32767.0, steps)))), 5);
}

}  // namespace

std::string ReplayGainText(double gain) { return SignedWidth(FixedText(gain, 2), 5) + " dB"; }

std::string ReplayPeakText(double peak) { return FixedText(peak, 6); }

CAudioTags ReadAudioTags(const AVFormatContext& file, const AVStream& audio) {
  CAudioTags tags;
  tags.title = Find(file, audio, {"title"});
  tags.artist = Find(file, audio, {"artist"});
  tags.album = Find(file, audio, {"album"});
  tags.albumArtist = Find(file, audio, {"album_artist", "albumartist", "album artist"});
  tags.date = Find(file, audio, {"date", "year"});
  tags.genre = Find(file, audio, {"genre"});
  tags.comment = Find(file, audio, {"comment", "description"});
  tags.composer = Find(file, audio, {"composer"});
  // The separate totals are read first, as SplitPosition replaces them only when the position has
  // its own: "3/12" overrides a total of 10, while "3" keeps it.
  tags.trackTotal = Find(file, audio, {"tracktotal", "totaltracks"});
  SplitPosition(Find(file, audio, {"track"}), tags.trackNumber, tags.trackTotal);
  tags.discTotal = Find(file, audio, {"disctotal", "totaldiscs"});
  SplitPosition(Find(file, audio, {"disc"}), tags.discNumber, tags.discTotal);

  CReplayGain& gain = tags.replayGain;
  gain.trackGain = Number(Find(file, audio, {"REPLAYGAIN_TRACK_GAIN"}));
  gain.trackPeak = Number(Find(file, audio, {"REPLAYGAIN_TRACK_PEAK"}));
  gain.albumGain = Number(Find(file, audio, {"REPLAYGAIN_ALBUM_GAIN"}));
  gain.albumPeak = Number(Find(file, audio, {"REPLAYGAIN_ALBUM_PEAK"}));
  if (audio.codecpar->codec_id == AV_CODEC_ID_OPUS) {
    const auto fromR128 = [](std::optional<double> steps) -> std::optional<double> {
      if (!steps) return std::nullopt;
      return *steps / 256.0 + kR128BelowReplayGain;
    };
    // R128 values only fill in where no REPLAYGAIN field gave one. "-03080" comes back as -3080 /
    // 256 + 5 = -7.03125 dB, the rounding to 1/256 dB included.
    if (!gain.trackGain) gain.trackGain = fromR128(Number(Find(file, audio, {"R128_TRACK_GAIN"})));
    if (!gain.albumGain) gain.albumGain = fromR128(Number(Find(file, audio, {"R128_ALBUM_GAIN"})));
  }
  tags.cover = ReadCoverPicture(file);
  return tags;
}

// Goes through the streams once, keeping the first usable picture until one marked as front cover
// takes its place and ends the search.
std::optional<CCoverPicture> ReadCoverPicture(const AVFormatContext& file) {
  const AVStream* chosen = nullptr;
  for (unsigned i = 0; i < file.nb_streams; ++i) {
    const AVStream* stream = file.streams[i];
    if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0 ||
        !MimeTypeOf(stream->codecpar->codec_id))
      continue;
    // libavformat gives an attached picture's type as text under the stream's "comment" key.
    const char* kind = Lookup(stream->metadata, "comment");
    const bool front = kind && std::strcmp(kind, "Cover (front)") == 0;
    if (!chosen || front) chosen = stream;
    if (front) break;
  }
  if (!chosen) return std::nullopt;
  CCoverPicture cover;
  // The bytes are copied, so the cover does not depend on the file staying open.
  cover.data.assign(chosen->attached_pic.data, chosen->attached_pic.data + chosen->attached_pic.size);
  // Not null here: streams without a known MIME type were skipped above.
  cover.mimeType = MimeTypeOf(chosen->codecpar->codec_id);
  return cover;
}

// Starts with the keys that are the same for each type, then adds those that depend on it. Tags
// without a value add no entry.
AVDictionaryPtr MuxerMetadata(const CAudioTags& tags, AudioFileType type) {
  AVDictionaryPtr metadata;
  Set(metadata, "title", tags.title);
  Set(metadata, "artist", tags.artist);
  Set(metadata, "album", tags.album);
  Set(metadata, "album_artist", tags.albumArtist);
  Set(metadata, "date", tags.date);
  Set(metadata, "genre", tags.genre);
  Set(metadata, "composer", tags.composer);
  switch (type) {
    case AudioFileType::kMp3:
    case AudioFileType::kAac:
      // ID3's TRCK and TPOS, MP4's trkn and disk: "n/N".
      Set(metadata, "track", Position(tags.trackNumber, tags.trackTotal));
      Set(metadata, "disc", Position(tags.discNumber, tags.discTotal));
      break;
    case AudioFileType::kOpus:
    case AudioFileType::kFlac:
    case AudioFileType::kVorbis:
      // Vorbis comments keep number and total in separate fields. As in Position, a total is left
      // out when its number is missing.
      Set(metadata, "track", tags.trackNumber);
      Set(metadata, "TRACKTOTAL", tags.trackNumber.empty() ? std::string() : tags.trackTotal);
      Set(metadata, "disc", tags.discNumber);
      Set(metadata, "DISCTOTAL", tags.discNumber.empty() ? std::string() : tags.discTotal);
      break;
  }
  // The MP3 muxer would write the comment as a TXXX frame, which players
  // do not show: the writer adds a COMM frame of its own.
  if (type != AudioFileType::kMp3) Set(metadata, "comment", tags.comment);
  // MP4's go into freeform atoms at the end (CFfmpegAudioMuxer).
  if (type != AudioFileType::kAac)
    for (const auto& [name, text] : ReplayGainFields(tags.replayGain, type)) Set(metadata, name.c_str(), text);
  return metadata;
}

// A value that `gain` does not hold yields no field, so the result may be empty. MuxerMetadata
// passes the pairs on as they are.
std::vector<std::pair<std::string, std::string>> ReplayGainFields(const CReplayGain& gain, AudioFileType type) {
  std::vector<std::pair<std::string, std::string>> fields;
  if (type == AudioFileType::kOpus) {
    if (gain.trackGain) fields.emplace_back("R128_TRACK_GAIN", R128GainText(*gain.trackGain));
    if (gain.albumGain) fields.emplace_back("R128_ALBUM_GAIN", R128GainText(*gain.albumGain));
    return fields;
  }
  if (gain.trackGain) fields.emplace_back("REPLAYGAIN_TRACK_GAIN", ReplayGainText(*gain.trackGain));
  if (gain.trackPeak) fields.emplace_back("REPLAYGAIN_TRACK_PEAK", ReplayPeakText(*gain.trackPeak));
  if (gain.albumGain) fields.emplace_back("REPLAYGAIN_ALBUM_GAIN", ReplayGainText(*gain.albumGain));
  if (gain.albumPeak) fields.emplace_back("REPLAYGAIN_ALBUM_PEAK", ReplayPeakText(*gain.albumPeak));
  return fields;
}
