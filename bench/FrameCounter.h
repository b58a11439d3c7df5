// SPDX-License-Identifier: GPL-3.0-or-later
// A signal that numbers its frames, fed into the test server's pipe source,
// and the count of frames a capture of it lost. Recorded in the pipe's own
// format (16-bit stereo at 44100 Hz) from pulseaudio, every frame arrives as
// it was written, so a gap, a repeat or a damaged frame shows exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Frame n: its number (modulo 65536) on the left, a fixed marker on the
// right.
void FrameCounterSample(std::uint64_t n, std::int16_t& left, std::int16_t& right);

struct FrameCount {
  std::uint64_t frames = 0;   // in the capture
  std::uint64_t lost = 0;     // frames missing between two that arrived
  std::uint64_t damaged = 0;  // frames that are not the signal's, or repeat an earlier one
};

// Counts `pcm` (16-bit little-endian stereo) as a capture of the signal,
// which may start at any frame.
FrameCount CountFrames(const std::vector<char>& pcm);

// The data of a RIFF/WAVE file's "data" chunk, and its format; empty when
// the file is not a 16-bit PCM WAV file of `channels` at `rate`, `problem`
// then saying why.
std::vector<char> WaveData(const std::string& path, int channels, int rate, std::string& problem);
