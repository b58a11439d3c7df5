// SPDX-License-Identifier: GPL-3.0-or-later
// The audio compressors that FFmpeg's encoders provide, in the order the
// audio compressor category lists them, and the output formats of each.
//
// Thread-safe; the format lists are worked out once per process, on first
// use, by opening the encoder for each candidate, so every listed format is
// one the encoder really produces, described as it describes it.
#pragma once

#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"

#include <span>
#include <vector>

struct FfmpegCompressorKind {
  const char* friendlyName;  // the category's "FriendlyName"
  const char* encoder;       // the libavcodec encoder that must exist
  WORD formatTag;
  CLSID clsid;  // the filter class, the project's own
};

// Every kind, in category order, whether its encoder exists or not.
std::span<const FfmpegCompressorKind> AllFfmpegCompressorKinds();

// The kinds whose encoder this FFmpeg has, in category order.
std::vector<const FfmpegCompressorKind*> AvailableFfmpegCompressorKinds();

// The output formats of `kind`, ordered by rate, channels, then bit rate
// (MP3) or bits per sample; empty when its encoder is missing.
const std::vector<CWaveFormatBlock>& FfmpegOutputFormats(const FfmpegCompressorKind& kind);
