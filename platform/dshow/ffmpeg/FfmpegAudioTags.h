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
// ReplayGain values the container's readers look for (RFC 7845's
// R128_*_GAIN for Opus), and for MP3 no comment (see Id3CommentFrame).
AVDictionaryPtr MuxerMetadata(const CAudioTags& tags, AudioFileType type);

// The texts that MP4's muxer has no atom for, to go into freeform
// "----:com.apple.iTunes:NAME" atoms: the ReplayGain values.
std::vector<std::pair<std::string, std::string>> Mp4FreeformTags(const CAudioTags& tags);

// ReplayGain's texts: "-7.03 dB" and "0.988553", whatever the locale.
std::string ReplayGainText(double gain);
std::string ReplayPeakText(double peak);
