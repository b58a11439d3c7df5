// SPDX-License-Identifier: GPL-3.0-or-later
// The audio file types that CFfmpegAudioFileWriter writes, and the settings
// each offers: what the front ends list, keep and take on the command line.
//
// A setting's name is stable ("V2", "160 kbit/s", "level 5", "q5", and for
// MP3's constant bit rates the compressor's own format names, such as
// "128 kBit/s, 44100 Hz, 立体声"): settings files and scripts keep it, so
// it is never translated and never changes for the same setting.
//
// Thread-safe. The MP3 list asks the MP3 compressor for its formats the
// first time (FfmpegOutputFormats), which opens the encoder for each.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class AudioFileType { kMp3, kOpus, kAac, kFlac, kVorbis };

struct AudioFileSetting {
  AudioFileType type = AudioFileType::kFlac;
  std::string name;
  int bitRate = 0;   // bit/s, for the whole stream; 0 for a quality setting
  int quality = -1;  // LAME's V0-V9, FLAC's level 0-8, Vorbis' q0-q10; -1 with a bit rate
  int rate = 0;      // Hz; 0 keeps the source's as far as the encoder takes it
  int channels = 0;  // 0 keeps the source's as far as the codec takes them
};

// Every type, in the order the front ends list them.
std::span<const AudioFileType> AllAudioFileTypes();
// "mp3", "opus", "aac", "flac", "vorbis".
const char* AudioFileTypeName(AudioFileType type);
// ".mp3", ".opus", ".m4a", ".flac", ".ogg".
const char* AudioFileTypeExtension(AudioFileType type);
// What a type is made of: libavcodec's encoder ("libmp3lame", "libopus",
// "aac", "flac", "libvorbis") and libavformat's muxer ("mp3", "opus",
// "ipod", "flac", "ogg").
const char* AudioFileEncoderName(AudioFileType type);
const char* AudioFileMuxerName(AudioFileType type);
// The type of that name; none for any other.
std::optional<AudioFileType> AudioFileTypeNamed(std::string_view name);

// The type's settings in list order: MP3 the compressor's constant bit
// rates (each with its rate and channels) and then V0 to V9; Opus 32 to
// 256 kbit/s; AAC 64 to 320 kbit/s; FLAC levels 0 to 8; Vorbis q0 to q10.
// Those without rate or channels keep the source's.
const std::vector<AudioFileSetting>& AudioFileSettings(AudioFileType type);
// V2, 128 kbit/s, 192 kbit/s, level 5, q5.
const AudioFileSetting& DefaultAudioFileSetting(AudioFileType type);
// The setting of that name among the type's; none when it has no such.
std::optional<AudioFileSetting> FindAudioFileSetting(AudioFileType type, std::string_view name);
