// SPDX-License-Identifier: GPL-3.0-or-later
// The tone the capture benchmarks play into the null sink, and the check
// that a capture really holds it before a figure counts the capture's cost.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr int kToneRate = 44100;
constexpr int kToneChannels = 2;
constexpr double kToneFrequency = 440.0;

// Writes `seconds` of the tone as raw s16le stereo at 44100 Hz, for pacat to
// play from the file. False when the file cannot be written.
bool WriteToneFile(const std::string& path, double seconds);

// What is wrong with `pcm` (16-bit little-endian, interleaved, `channels` at
// `rate`) as a capture of the tone: shorter than `minimumSeconds`, or the
// tone missing from more than a tenth of it. Empty when nothing is.
std::string CaptureProblem(const std::vector<char>& pcm, int channels, int rate, double minimumSeconds);

// The bytes of a file from `offset` on; empty when it cannot be read.
std::vector<char> FileBytes(const std::string& path, std::size_t offset = 0);
