// SPDX-License-Identifier: GPL-3.0-or-later
// The graph that converts one file: source and decoder (found by the Filter
// Graph Manager's intelligent connect) -> the codec in one output format ->
// WavDest -> File Writer.
//
// Runs wholly on the caller's thread, which must have COM initialised, and
// blocks it until the graph has ended; DirectShow's streaming threads do
// the work meanwhile. No graph, filter or open file outlives a call.
#pragma once

#include <string>

#include "conversion/CCodecCatalogue.h"
#include "conversion/CCodecEntry.h"
#include "conversion/CCodecFormat.h"
#include "conversion/CConversionControl.h"
#include "conversion/ConversionFailure.h"
#include "conversion/TargetCommit.h"

// Converts `source` into `target` with `codec` set to `format`. The graph is
// held in the catalogue's graph-in-use slot while it exists. The File Writer
// writes a new file beside the target, which replaces the target only at the
// end of the stream, when the graph reports EC_COMPLETE; otherwise nothing
// is left of it and an existing target stays as it was. A graph whose codec
// does not deliver `format` is not run. The source's tags (SourceTags.h) go
// into the target. 1 when the run completed and the target's fmt chunk is
// `format`, else 0. With a `control`, the run reports its progress there a
// few times a second and ends at once, with 0, when the control is stopped.
// `failure`, when given, gets why it gave 0 (kNone with 1). With
// TargetCommit::kNew a file that has the target's name at the end stays,
// and the run gives 0 with kTargetExists.
[[nodiscard]] int RunConversionGraph(CCodecCatalogue& catalogue, const std::string& source, const std::string& target,
                                     const CCodecEntry& codec, const CCodecFormat& format,
                                     CConversionControl* control = nullptr, ConversionFailure* failure = nullptr,
                                     TargetCommit commit = TargetCommit::kReplace);

// Offers `mediaType` to every output pin of `codecFilter` that has
// IAMStreamConfig. 1 when at least one accepted it, else 0.
[[nodiscard]] int ApplyOutputFormat(AM_MEDIA_TYPE* mediaType, IBaseFilter* codecFilter);
