// SPDX-License-Identifier: GPL-3.0-or-later
// The most that FFmpeg may allocate in one block.
//
// FFmpeg's demuxers take sizes from the file they read and allocate them
// before reading a byte of what they describe: a few hundred bytes of WAV
// with a "bext" or "LIST" chunk claiming 1.8 GB make it ask for 1.8 GB. No
// real medium needs one block anywhere near the bound, so such a file fails
// at once for want of memory instead of taking it. The bound is FFmpeg's,
// for the whole process (av_max_alloc).
//
// Any thread; the first call sets the bound, later ones do nothing.
#pragma once

#include <cstddef>

inline constexpr std::size_t kFfmpegLargestBlock = 256u << 20;  // 256 MiB

// Called before this layer lets FFmpeg open anything; it also routes
// FFmpeg's log to the debug trace (FfmpegLog.h).
void LimitFfmpegAllocations();
