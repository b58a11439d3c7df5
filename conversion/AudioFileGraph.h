// SPDX-License-Identifier: GPL-3.0-or-later
// The graph that converts one file to an audio file type (AudioFileSettings.h):
// source and decoder (found by the Filter Graph Manager's intelligent
// connect, through the WAVE Parser for RIFF/WAVE PCM) -> the audio file
// renderer (CFfmpegAudioFileRenderer), which encodes, muxes and writes.
//
// Runs wholly on the caller's thread, which must have COM initialised, and
// blocks it until the graph has ended. No graph, filter or open file
// outlives a call.
#pragma once

#include "conversion/CCodecCatalogue.h"
#include "conversion/CConversionControl.h"
#include "conversion/ConversionFailure.h"
#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioFileWriter.h"
#include "platform/dshow/ffmpeg/CLoudnessMeter.h"

#include <memory>
#include <string>

struct AudioFileGraphResult {
  ConversionFailure failure = ConversionFailure::kOther;  // kNone once converted
  std::shared_ptr<const CLoudnessMeasurement> loudness;   // with measureLoudness
};

// Converts `source` into `target` with `setting`. The source's tags go into
// the target, and its cover, or else the folder's (FolderCover.h). The
// target is replaced only at the end of the stream; otherwise nothing is
// left of it and an existing target stays as it was. The graph is held in
// the catalogue's graph-in-use slot while it exists. With a `control`, the
// run reports its progress there and ends at once, with kStopped, when the
// control is stopped.
AudioFileGraphResult RunAudioFileGraph(CCodecCatalogue& catalogue, const std::string& source, const std::string& target,
                                       const AudioFileSetting& setting, const CAudioFileOptions& options,
                                       CConversionControl* control);
