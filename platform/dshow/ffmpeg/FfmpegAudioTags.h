// SPDX-License-Identifier: GPL-3.0-or-later
// CAudioTags to and from libavformat's metadata.
//
// Reading takes what the demuxers give under their generic names ("title",
// "album_artist", "track" as "3/12"...), from the file or else from the
// audio stream (Ogg keeps its comments there), and the front cover from an
// attached picture. Writing gives the metadata that the muxer of each type
// turns into its own form: ID3v2.3 frames, Vorbis comments, iTunes atoms.
// What a muxer cannot write is left to the writer (FfmpegAudioMuxer.h).
#pragma once

#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/CAudioTags.h"
#include "platform/dshow/ffmpeg/FfmpegHandles.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct AVFormatContext;
struct AVStream;

// The tags of an open file whose audio is `audio`; empty texts are left out.
CAudioTags ReadAudioTags(const AVFormatContext& file, const AVStream& audio);

// The cover among the file's attached pictures: the front cover when one
// says it is, else the first.
std::optional<CCoverPicture> ReadCoverPicture(const AVFormatContext& file);

// The metadata for a `type` file's muxer: every tag but the cover, the
// ReplayGain fields (ReplayGainFields; MP4's the muxer writes itself), and
// for MP3 no comment (see Id3CommentFrame).
AVDictionaryPtr MuxerMetadata(const CAudioTags& tags, AudioFileType type);

// The ReplayGain fields of a `type` file for the values `gain` holds, by
// the names its readers look for and in the order written: REPLAYGAIN_*
// (ID3 TXXX, Vorbis comments, MP4's freeform atoms), for Opus RFC 7845's
// R128_TRACK_GAIN and R128_ALBUM_GAIN (no peaks).
std::vector<std::pair<std::string, std::string>> ReplayGainFields(const CReplayGain& gain, AudioFileType type);

// ReplayGain's texts, whatever the locale, at one width for every value a
// measure gives, so that a value can be written over another in place
// (ReplayGainFields.h): the gain with its sign and two digits before the
// point, "-07.03 dB", "+12.50 dB" (wider only past 100 dB); the peak with
// six decimals, "0.988553" (wider only from 10). Players read both as the
// numbers they are.
std::string ReplayGainText(double gain);
std::string ReplayPeakText(double peak);
