// SPDX-License-Identifier: GPL-3.0-or-later
// The file name extensions of the audio and video formats that the
// installed libavformat reads, for a scan that picks media files by name.
#pragma once

#include <string>
#include <vector>

// Lower case, without the dot, sorted, each once. Two sources, so that the
// list follows the FFmpeg on the machine:
// - every muxer that writes one file able to hold audio names its formats'
//   extensions (libavformat reads back all it writes: m4a, opus, mkv...);
// - every demuxer named after an audio codec names those of its raw
//   streams, which have no muxer (Monkey's Audio's ape, TAK...).
// Image, subtitle, text, playlist and raw video formats hold no audio and
// are left out. Empty when libavformat cannot be loaded. Any thread; loads
// libavformat.
std::vector<std::string> FfmpegMediaExtensions();
