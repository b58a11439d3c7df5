// SPDX-License-Identifier: GPL-3.0-or-later
// The standard fields that FFmpeg 5.1's muxers cannot write, written by this
// layer into the files they made:
// - Ogg's cover: a METADATA_BLOCK_PICTURE comment, the base64 of a FLAC
//   PICTURE block (the Ogg muxer writes no picture);
// - MP4's freeform "----:com.apple.iTunes:NAME" atoms, where iTunes and its
//   readers look for ReplayGain (the MP4 muxer writes only its fixed atoms);
// - MP3's COMM frame, the comment's own ID3v2.3 frame (the ID3 muxer writes
//   the comment as a TXXX frame).
// Each works on the bytes the muxer left, nothing else of the file. Any
// thread; the file functions block on it.
#pragma once

#include "platform/dshow/ffmpeg/CAudioTags.h"

#include <string>
#include <utility>
#include <vector>

// The FLAC PICTURE block's body (without its block header) for a front
// cover (picture type 3), as METADATA_BLOCK_PICTURE carries it.
std::vector<BYTE> FlacPictureBody(const CCoverPicture& cover);
// The METADATA_BLOCK_PICTURE comment's value: the body in base64.
std::string MetadataBlockPicture(const CCoverPicture& cover);

// Adds `tags` as freeform atoms to the ilst of the MP4 file open at `fd`,
// whose moov box must be its last (the MP4 muxer puts it there unless told
// to move it). 0, or the errno of the read or write that failed; EINVAL for
// a file of another shape.
int AppendMp4FreeformAtoms(int fd, const std::vector<std::pair<std::string, std::string>>& tags);

// The bytes of an ID3v2.3 COMM frame holding `comment` in UTF-16 with a
// byte order mark, with an empty description and the language "und".
std::vector<BYTE> Id3CommentFrame(const std::string& comment);
// Puts `frame` into the padding of the ID3v2.3 tag at the start of the file
// open at `fd`. 0, or the errno of the read or write that failed; ENOSPC
// when the padding cannot hold it, EINVAL for a file without such a tag.
int PutId3FrameInPadding(int fd, const std::vector<BYTE>& frame);
