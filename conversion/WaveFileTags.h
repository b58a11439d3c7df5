// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a RIFF/WAVE file is worth opening through FFmpeg for its tags.
//
// The WAVE Parser reads no tags, so a PCM source rendered through it has
// them read by the FFmpeg source, which loads libavformat and its hundred
// libraries: over a third of a whole conversion's memory. Most WAVE files
// carry no tag that a target keeps (an encoder's ISFT at most), and are
// spared that.
#pragma once

#include <string>

// False only for a RIFF/WAVE file whose chunks, walked to the end of the
// file, hold no ID3 chunk ("id3 ", "ID3 ") and no LIST/INFO entry that
// FFmpeg reads as a title, artist, album, track, date, genre or comment:
// FFmpeg would find none of them there either. True for anything else,
// including a file that cannot be read or walked. Blocking file reads; any
// thread.
bool WaveFileMayHoldTags(const std::string& path);
