// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures for the FFmpeg filter tests: media files made with the ffmpeg
// command (in a TemporaryFolder), PCM read back with it, and a correlation
// that finds the best alignment of two signals.
#pragma once

#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"
#include "platform/dshow/ffmpeg/FfmpegCompressorKind.h"
#include "tests/support/MediaCommands.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The lavfi source of the test signal: a rising tone in each channel (a
// different one in the second), which lines up with itself at one lag only.
std::string TestSignal(int rate, int channels, double seconds);

// Decodes `path` with the ffmpeg command to interleaved 16-bit PCM at its
// own rate and channel count (or at the ones given).
std::vector<int16_t> DecodeWithFfmpeg(const std::string& path, int rate = 0, int channels = 0);

// The normalised correlation of channel `channel` of `a` and `b` (both
// interleaved with `channels`), at the lag within ±maxLag samples that
// gives the highest value.
double BestCorrelation(std::span<const int16_t> a, std::span<const int16_t> b, int channels, int channel, int maxLag);

// Writes a RIFF/WAVE file holding `format`, a fact chunk when the format is
// not PCM, and `data`.
void WriteWave(const std::string& path, const CWaveFormatBlock& format, std::span<const uint8_t> data,
               uint32_t factSamples);

// The sample count of a RIFF/WAVE file's fact chunk; -1 without one.
long long FactSamples(const std::string& path);

// The compressor kind named `friendlyName`, or null.
const FfmpegCompressorKind* FindFfmpegCompressorKind(const char* friendlyName);

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::span<const uint8_t> bytes);
