// SPDX-License-Identifier: GPL-3.0-or-later
// New values over the ReplayGain fields of a file this layer wrote, where
// the fields lie. A writer that knows the values only at its end (a track's
// gain) or after it (an album's, once every track is measured) writes each
// field when it opens the file, with a value of the width that every later
// value has (ReplayGainText: FfmpegAudioTags.h); the values then go over
// those, and the file keeps its size and every other byte but, in Ogg, the
// checksum of each page whose bytes change.
//
// The fields are found as this layer's muxers lay them out: ID3v2.3 TXXX
// frames of single-byte text (MP3), the Vorbis comments of FLAC's
// VORBIS_COMMENT block and of the Ogg Opus and Vorbis comment headers, and
// MP4's freeform atoms in moov > udta > meta > ilst. A file laid out
// otherwise, or one that lacks a field or has it at another width, is
// refused, for its caller to write the file anew.
//
// Any thread; every call blocks on the file.
#pragma once

#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/win32/win32_types.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Bytes to write at an offset of a file.
struct CFilePatch {
  off_t offset = 0;
  std::vector<BYTE> bytes;
};

// The type of the file open at `fd` by its first bytes, among the types
// this layer writes; none for any other (RIFF/WAVE among them) and for one
// that does not read.
std::optional<AudioFileType> AudioFileTypeOf(int fd);

// The patches that give the fields of the `type` file open at `fd` the
// texts of `fields` (ReplayGainFields' names and texts), in the order they
// lie in the file. 0 with them; EINVAL for a file not laid out as this
// layer writes it, or one that lacks a field, has it twice or at another
// width; else the errno of a read.
[[nodiscard]] int PlanReplayGainPatches(int fd, AudioFileType type,
                                        const std::vector<std::pair<std::string, std::string>>& fields,
                                        std::vector<CFilePatch>& patches);

// `patches` (in file order) as one: the bytes from the first one's start to
// the last one's end, those between them as the file has them. 0, or the
// errno of the read.
[[nodiscard]] int MergePatches(int fd, const std::vector<CFilePatch>& patches, CFilePatch& merged);

// Writes each of `patches`. 0, or the errno of the write that failed.
[[nodiscard]] int WritePatches(int fd, const std::vector<CFilePatch>& patches);
