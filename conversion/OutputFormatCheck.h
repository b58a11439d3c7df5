// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a conversion makes what was asked for: the chosen output format of
// the codec, in the target's format chunk.
//
// The graph that intelligent connect builds need not run through the codec:
// when the codec takes none of the source's audio, the decoded (or parsed)
// samples go straight to WavDest, which writes them under their own format.
// Such a run completes, but its target is not a conversion. The conversion
// checks the chain before it runs, so that nothing is written, and the file
// after it, so that 1 means the target holds the format.
//
// On the caller's thread, with COM initialised; the file check blocks on
// the file system.
#pragma once

#include <string>

#include "platform/dshow/dshow_interfaces.h"

// Whether an output pin of `codecFilter` that has IAMStreamConfig is
// connected with exactly `format` (major type, subtype, format type and
// format block).
bool CodecDeliversFormat(IBaseFilter& codecFilter, const AM_MEDIA_TYPE& format);

// Whether the file at `path` is RIFF/WAVE and its fmt chunk holds exactly
// the wave format of `format` (its WAVEFORMATEX and cbSize extra bytes).
bool FileHoldsFormat(const std::string& path, const AM_MEDIA_TYPE& format);
