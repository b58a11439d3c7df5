// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of a file that libavformat opened, under the ids of the RIFF
// LIST/INFO entries that carry them (platform/dshow/riff_info.h).
#pragma once

#include "platform/win32/win32_types.h"

#include <map>
#include <string>

struct AVFormatContext;
struct AVStream;

// Texts as libavformat gives them, UTF-8, by entry id.
using CInfoTags = std::map<DWORD, std::string>;

// Title (INAM), artist (IART), album (IPRD), track (IPRT), date (ICRD),
// genre (IGNR) and comment (ICMT), each from the file's metadata or else
// from `stream`'s (Ogg and Opus keep their comments on the stream). Keys
// are matched without case, as Vorbis comments spell them "TITLE"; empty
// texts are left out.
CInfoTags ReadInfoTags(const AVFormatContext& file, const AVStream& stream);
