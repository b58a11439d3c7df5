// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back what a conversion wrote: the RIFF chunk layout, ffprobe's
// view of the file, and the similarity of two decodings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct RiffChunk {
  std::string id;
  std::size_t offset;  // of the chunk body
  std::size_t size;
};

// The chunks of a RIFF/WAVE file; empty when the RIFF header or a chunk
// size does not fit the file exactly.
std::vector<RiffChunk> RiffChunks(const std::vector<unsigned char>& file);

struct Probe {
  std::string codec;
  int sampleRate = 0;
  int channels = 0;
  double duration = 0;
};
Probe ProbeFile(const std::filesystem::path& path);
// The number of frames of the first audio stream, read packet by packet.
int CountFrames(const std::filesystem::path& path);

// Decodes a file to mono float samples at `rate` with the ffmpeg command.
std::vector<float> DecodeMono(const std::filesystem::path& path, int rate);

// The highest normalised correlation of `output` against `source` over
// delays of 0 to `maxDelay` samples (the encoder's delay shifts it later).
double BestCorrelation(const std::vector<float>& source, const std::vector<float>& output, int maxDelay);
