// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/AudioFileSettings.h"

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/FfmpegCompressorKind.h"
#include "platform/dshow/ffmpeg/WaveFormatName.h"

#include <array>
#include <mutex>

namespace {

// Answers questions about the audio file types from one table of facts and one list of settings
// per type. The facts are fixed at compile time; a list is built when its type is first asked for
// and then handed out by reference, so references to it and to the default setting stay valid
// until the program ends. The searches by name walk these same lists and compare exactly, with
// case and spaces. The enumerator's value is the index into the facts, the lists and their once
// flags, so the rows must stand in the enum's order.
constexpr std::array<AudioFileType, 5> kTypes{AudioFileType::kMp3, AudioFileType::kOpus, AudioFileType::kAac,
                                              AudioFileType::kFlac, AudioFileType::kVorbis};

// What each type is, in one place, in the order of AudioFileType.
struct AudioFileTypeFacts {
  const char* name;
  const char* extension;
  const char* encoder;  // libavcodec's
  const char* muxer;    // libavformat's
  // Must equal, letter for letter, a name that MakeSettings gives for the type;
  // DefaultAudioFileSetting compares the two as text.
  const char* defaultSetting;
};

constexpr AudioFileTypeFacts kFacts[] = {
    {"mp3", ".mp3", "libmp3lame", "mp3", "V2"},   {"opus", ".opus", "libopus", "opus", "128 kbit/s"},
    {"aac", ".m4a", "aac", "ipod", "192 kbit/s"}, {"flac", ".flac", "flac", "flac", "level 5"},
    {"vorbis", ".ogg", "libvorbis", "ogg", "q5"},
};
// Checks the number of rows and not their order: two rows swapped would still compile, and each of
// the two types would then get the other's encoder and muxer.
static_assert(std::size(kFacts) == kTypes.size());

// The index is not checked, so the value must be one of the enumerators.
const AudioFileTypeFacts& FactsOf(AudioFileType type) { return kFacts[static_cast<std::size_t>(type)]; }

constexpr int kOpusKilobits[] = {32, 48, 64, 96, 128, 160, 192, 256};
constexpr int kAacKilobits[] = {64, 96, 128, 160, 192, 256, 320};
constexpr int kLameQualities = 10;    // V0 (best) to V9
constexpr int kFlacLevels = 9;        // 0 (fastest) to 8 (smallest)
constexpr int kVorbisQualities = 11;  // q0 to q10

AudioFileSetting BitRate(AudioFileType type, int kilobits) {
  AudioFileSetting setting;
  setting.type = type;
  setting.name = std::to_string(kilobits) + " kbit/s";
  // A kilobit is 1000 bits here, so 128 becomes 128000; quality stays at -1, which marks the
  // setting as one with a bit rate.
  setting.bitRate = kilobits * 1000;
  return setting;
}

AudioFileSetting Quality(AudioFileType type, const std::string& prefix, int quality) {
  AudioFileSetting setting;
  setting.type = type;
  setting.name = prefix + std::to_string(quality);
  setting.quality = quality;
  return setting;
}

std::vector<AudioFileSetting> Mp3Settings() {
  std::vector<AudioFileSetting> settings;
  for (const FfmpegCompressorKind* kind : AvailableFfmpegCompressorKinds()) {
    if (kind->formatTag != WAVE_FORMAT_MPEGLAYER3) continue;
    for (const CWaveFormatBlock& format : FfmpegOutputFormats(*kind)) {
      const WAVEFORMATEX header = format.Header();
      AudioFileSetting setting;
      setting.type = AudioFileType::kMp3;
      setting.name = WaveFormatName(header);
      // The header counts bytes per second: 16000 of them make 128000 bit/s.
      setting.bitRate = static_cast<int>(header.nAvgBytesPerSec * 8);
      setting.rate = static_cast<int>(header.nSamplesPerSec);
      setting.channels = header.nChannels;
      settings.push_back(std::move(setting));
    }
  }
  // These come after the constant bit rates, so the list holds at least ten entries even when the
  // compressor offers no format.
  for (int quality = 0; quality < kLameQualities; ++quality)
    settings.push_back(Quality(AudioFileType::kMp3, "V", quality));
  return settings;
}

std::vector<AudioFileSetting> MakeSettings(AudioFileType type) {
  std::vector<AudioFileSetting> settings;
  switch (type) {
    case AudioFileType::kMp3:
      return Mp3Settings();
    case AudioFileType::kOpus:
      for (int kilobits : kOpusKilobits) settings.push_back(BitRate(type, kilobits));
      break;
    case AudioFileType::kAac:
      for (int kilobits : kAacKilobits) settings.push_back(BitRate(type, kilobits));
      break;
    case AudioFileType::kFlac:
      for (int level = 0; level < kFlacLevels; ++level) settings.push_back(Quality(type, "level ", level));
      break;
    case AudioFileType::kVorbis:
      for (int quality = 0; quality < kVorbisQualities; ++quality) settings.push_back(Quality(type, "q", quality));
      break;
  }
  return settings;
}

}  // namespace

std::span<const AudioFileType> AllAudioFileTypes() { return kTypes; }

const char* AudioFileTypeName(AudioFileType type) { return FactsOf(type).name; }

const char* AudioFileTypeExtension(AudioFileType type) { return FactsOf(type).extension; }

const char* AudioFileEncoderName(AudioFileType type) { return FactsOf(type).encoder; }

const char* AudioFileMuxerName(AudioFileType type) { return FactsOf(type).muxer; }

std::optional<AudioFileType> AudioFileTypeNamed(std::string_view name) {
  for (AudioFileType type : kTypes)
    if (name == AudioFileTypeName(type)) return type;
  return std::nullopt;
}

const std::vector<AudioFileSetting>& AudioFileSettings(AudioFileType type) {
  static std::array<std::vector<AudioFileSetting>, kTypes.size()> settings;
  static std::array<std::once_flag, kTypes.size()> once;
  const auto index = static_cast<std::size_t>(type);
  // The first caller builds the list while others that ask for the same type wait for it. With a
  // flag for each type, asking for FLAC does not open the MP3 encoder. If building throws, the
  // flag stays unset and the next call tries again.
  std::call_once(once[index], [&] { settings[index] = MakeSettings(type); });
  return settings[index];
}

const AudioFileSetting& DefaultAudioFileSetting(AudioFileType type) {
  for (const AudioFileSetting& setting : AudioFileSettings(type))
    if (setting.name == FactsOf(type).defaultSetting) return setting;
  // Reached when no name matches; back() needs a list that is not empty, which the fixed entries
  // of each type ensure.
  return AudioFileSettings(type).back();
}

// Gives a copy, so the caller may change or keep it without touching the shared list.
std::optional<AudioFileSetting> FindAudioFileSetting(AudioFileType type, std::string_view name) {
  for (const AudioFileSetting& setting : AudioFileSettings(type))
    if (setting.name == name) return setting;
  return std::nullopt;
}
