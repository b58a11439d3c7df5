// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of a conversion's source (title, artist, album, track, date,
// genre, comment) handed to the filter that writes the target.
#pragma once

#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/ffmpeg/CAudioTags.h"

// Copies each of the seven tags that the graph's source filter (the one
// RenderFile added under the name `sourceName`) answers through
// IRiffInfoSource to `writer`'s IRiffInfoSink; a source filter without that
// interface has the file's tags read by the FFmpeg source, unless the file
// is RIFF/WAVE without a chunk that could hold them. A writer without
// IRiffInfoSink, or a file without tags, copies nothing. Called
// while the graph is stopped, on the conversion's thread.
void CopySourceTags(IFilterGraph& graph, LPCWSTR sourceName, IBaseFilter& writer);

// Every tag and the cover of the file the graph rendered, the same way: from
// its source filter, else from an FFmpeg source of its own over the file.
// Empty tags when neither reads it.
CAudioTags SourceAudioTags(IFilterGraph& graph, LPCWSTR sourceName);
