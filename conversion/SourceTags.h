// The tags of a conversion's source (title, artist, album, track, date,
// genre, comment) handed to the filter that writes the target.
#pragma once

#include "platform/dshow/dshow_interfaces.h"

// Copies each of the seven tags that the graph's source filter (the one
// RenderFile added under the name `sourceName`) answers through
// IRiffInfoSource to `writer`'s IRiffInfoSink. A source or a writer without
// those interfaces copies nothing, and a target then gets no tags. Called
// while the graph is stopped, on the conversion's thread.
void CopySourceTags(IFilterGraph& graph, LPCWSTR sourceName, IBaseFilter& writer);
