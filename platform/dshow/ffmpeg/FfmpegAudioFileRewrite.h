// SPDX-License-Identifier: GPL-3.0-or-later
// New tags for an audio file this layer wrote, without encoding it again:
// the file is read through libavformat and written once more, packet for
// packet, by the same muxer with the tags changed (CFfmpegAudioMuxer), so
// that the container keeps its delay, padding and length information.
//
// Any thread; blocks on both files.
#pragma once

#include "platform/dshow/ffmpeg/CAudioTags.h"

#include <functional>
#include <string>

// The tags of the file at `input`, as `edit` changes them, into the empty
// file at `output` (both descriptors stay the caller's). The type is the
// file's own: MP3, Ogg Opus or Vorbis, AAC in MP4, FLAC;
// VFW_E_UNSUPPORTED_STREAM for anything else (RIFF/WAVE among them).
HRESULT CopyAudioFileWithTags(int input, int output, const std::function<void(CAudioTags&)>& edit);

// The same for the file at `path`, which the copy replaces atomically
// (CReplacementFile, keeping its permissions); on any failure the file
// stays as it was and nothing is left beside it.
HRESULT RewriteAudioFileTags(const std::string& path, const std::function<void(CAudioTags&)>& edit);
