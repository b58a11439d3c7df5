// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveCheck.h"

#include "tests/dshow/TestFiles.h"

#include <cmath>
#include <cstring>
#include <sstream>

// Takes apart and measures what a conversion wrote. RiffChunks walks the chunk headers in memory,
// ProbeFile and CountFrames read what ffprobe prints, and DecodeMono gives the samples that
// BestCorrelation compares.
std::vector<RiffChunk> RiffChunks(const std::vector<unsigned char>& file) {
  auto le32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return static_cast<std::size_t>(v);
  };
  // The RIFF size leaves out its own id and size field: a file of 100 bytes must say 92.
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0 ||
      le32(4) != file.size() - 8)
    return {};
  std::vector<RiffChunk> chunks;
  std::size_t at = 12;
  while (at + 8 <= file.size()) {
    RiffChunk chunk{std::string(reinterpret_cast<const char*>(file.data() + at), 4), at + 8, le32(at + 4)};
    if (chunk.offset + chunk.size > file.size()) return {};
    chunks.push_back(chunk);
    // An odd body is followed by a pad byte that its size does not count: a body of 2205 bytes at
    // 46 ends at 2251, and the next header is at 2252.
    at = chunk.offset + chunk.size + (chunk.size & 1);
  }
  // Fails on a few bytes left over at the end, and on a last odd chunk without its pad byte.
  if (at != file.size()) return {};
  return chunks;
}

Probe ProbeFile(const std::filesystem::path& path) {
  std::string out = CommandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries "
      "stream=codec_name,sample_rate,channels:format=duration -of default=nw=1 '" +
      path.string() + "'");
  // What ffprobe does not print keeps its default, so an unreadable file shows as an empty codec
  // and zeros.
  Probe probe;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "codec_name") probe.codec = value;
    if (key == "sample_rate") probe.sampleRate = std::atoi(value.c_str());
    if (key == "channels") probe.channels = std::atoi(value.c_str());
    if (key == "duration") probe.duration = std::atof(value.c_str());
  }
  return probe;
}

int CountFrames(const std::filesystem::path& path) {
  // atoi makes 0 of an empty output, so a failed ffprobe counts as no frames.
  return std::atoi(CommandOutput("ffprobe -v error -select_streams a:0 -count_packets -show_entries "
                                 "stream=nb_read_packets -of csv=p=0 '" +
                                 path.string() + "'")
                       .c_str());
}

std::vector<float> DecodeMono(const std::filesystem::path& path, int rate) {
  TemporaryFolder folder;
  auto raw = folder / "decoded.f32";
  if (!Ffmpeg("-i '" + path.string() + "' -vn -ac 1 -ar " + std::to_string(rate) + " -f f32le '" + raw.string() + "'"))
    return {};
  std::vector<unsigned char> bytes = ReadBytes(raw);
  // Whole floats only: a remainder of one to three bytes is dropped.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

double BestCorrelation(const std::vector<float>& source, const std::vector<float>& output, int maxDelay) {
  // The lowest value a correlation can have; it stays when nothing could be compared.
  double best = -1;
  for (std::size_t delay = 0; delay <= static_cast<std::size_t>(maxDelay); ++delay) {
    if (delay >= output.size()) break;
    // The overlap shrinks as the delay grows: 12000 source and 12600 output samples at delay 1000
    // leave 11600 pairs.
    std::size_t n = std::min(source.size(), output.size() - delay);
    double dot = 0, a = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double x = source[i], y = output[i + delay];
      dot += x * y;
      a += x * x;
      b += y * y;
    }
    // Dividing by both energies takes loudness out of the result; a silent stretch has none and is
    // skipped, which avoids 0/0.
    if (a > 0 && b > 0) best = std::max(best, dot / std::sqrt(a * b));
  }
  return best;
}
