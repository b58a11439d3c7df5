// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain values written into an audio file that this layer wrote and
// that has its name already: an album's gain, once every track of the album
// is measured and in its place.
//
// Where the file has the fields at the values' width (reserved by its
// writer: CFfmpegAudioFileWriter, ReplayGainPatch.h), the values go over
// them: in place when every byte that changes lies within one page of the
// file, else through a copy of the file that takes its place once complete
// (CReplacementFile). A file without such fields is written once more, a
// copy of its packets with the new tags (RewriteAudioFileTags). Either way a
// failure leaves the file as it was.
//
// Any thread; blocks on the file.
#pragma once

#include "platform/dshow/ffmpeg/CAudioTags.h"

#include <string>

// Writes the values `values` holds into the mp3, opus, aac, flac or vorbis
// file at `path`; its other tags stay. The file system's refusal as its
// HRESULT (HResultFromErrno); VFW_E_UNSUPPORTED_STREAM for a file of
// another type (RIFF/WAVE among them), FFmpeg's failure for one that does
// not read.
HRESULT UpdateReplayGain(const std::string& path, const CReplayGain& values);
