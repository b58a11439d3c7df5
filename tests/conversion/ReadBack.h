// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a target back with tools no one here wrote: its tags through
// mutagen (read_tags.py, run by Debian's own /usr/bin/python3) and its
// decoded length through the ffmpeg command. Blocking.
#pragma once

#include <map>
#include <string>

// read_tags.py's lines as key and value: "kind" (mutagen's class), each tag
// under its container's own name, "picture" as "MIME TYPE SIZE".
std::map<std::string, std::string> ReadTagsWithMutagen(const std::string& path);

// The sample frames of `path`'s first audio stream decoded as stereo at
// `rate`.
long long DecodedFrames(const std::string& path, int rate);
