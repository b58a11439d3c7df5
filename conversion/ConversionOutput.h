// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion writes: the output type, one of its settings, and
// whether ReplayGain is measured. The front ends list, keep and take these
// by name.
//
// | type       | what is written                                   | extension |
// | riff-mp3   | MP3 in RIFF/WAVE with LIST/INFO (the compressor's) | the user's |
// | mp3        | MPEG audio: ID3v2.3, then a Xing/LAME info frame  | .mp3      |
// | opus       | Ogg Opus, 48 kHz, VBR at the bit rate             | .opus     |
// | aac        | AAC-LC in MP4, with an edit list for the priming  | .m4a      |
// | flac       | FLAC: the source's rate, bits (16 or 24), channels | .flac     |
// | vorbis     | Ogg Vorbis at a quality                           | .ogg      |
//
// riff-mp3's settings are the compressor's formats (AudioConvert's
// GetFormatName); the others' are AudioFileSettings.h's. Names are stable.
// Any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/dshow/ffmpeg/AudioFileSettings.h"

inline constexpr const char* kRiffMp3Type = "riff-mp3";

struct ConversionOutput {
  std::string type = kRiffMp3Type;
  std::string setting;  // empty: the type's default
  // Measures the source's loudness while it converts and writes the track's
  // ReplayGain into the target (riff-mp3 has no place for it: ignored
  // there); the measurement is AudioConvert::LastLoudness's.
  bool replayGain = false;
  // With replayGain: the target is one of an album, whose gain the batch
  // writes once every track is measured (WriteAlbumGain); room is made for
  // it, holding the track's gain until then.
  bool albumGain = false;
};

// "riff-mp3", then every AudioFileType's name, in the order to list them.
std::vector<std::string> OutputTypeNames();
// The type's extension with its dot; empty for riff-mp3, whose targets take
// the user's extension, and for a name that is no type. (The other types
// are AudioFileTypeNamed's.)
std::string OutputTypeExtension(const std::string& type);
