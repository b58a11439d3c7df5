// SPDX-License-Identifier: GPL-3.0-or-later
#include "FfmpegTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

// Makes, decodes, compares and picks apart audio for the FFmpeg filter tests. A signal expression
// goes to the ffmpeg command, its output comes back as interleaved samples, and BestCorrelation
// scores them against a reference without needing the codec's delay. WriteWave builds a whole RIFF
// file in memory before writing it, and FactSamples walks the chunks of such a file. ReadFile and
// WriteFile carry the bytes for both.
std::string TestSignal(int rate, int channels, double seconds) {
  std::ostringstream source;
  // The phase (220+300t)t has the frequency 220+600t, so the tone climbs from 220 Hz to 1120 Hz in
  // 1.5 seconds.
  source << "aevalsrc=0.4*sin(2*PI*(220+300*t)*t)";
  // The bar starts the second channel's expression, whose main tone falls as 500-160t.
  if (channels == 2) source << "|0.3*sin(2*PI*(500-80*t)*t)+0.1*sin(2*PI*97*t)";
  source << ":s=" << rate << ":d=" << seconds;
  return source.str();
}

std::vector<int16_t> DecodeWithFfmpeg(const std::string& path, int rate, int channels) {
  const std::string raw = path + ".s16";
  std::vector<std::string> args{"-i", path, "-map", "0:a:0"};
  // Zero leaves the option out, and ffmpeg then keeps the file's own value.
  if (rate) args.insert(args.end(), {"-ar", std::to_string(rate)});
  if (channels) args.insert(args.end(), {"-ac", std::to_string(channels)});
  args.insert(args.end(), {"-f", "s16le"});
  std::vector<int16_t> samples;
  if (!MakeWithFfmpeg(args, raw)) return samples;
  const std::vector<uint8_t> bytes = ReadFile(raw);
  // Whole samples only: 7 bytes would give 3 samples, and the copy below takes 6 bytes.
  samples.resize(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  std::remove(raw.c_str());
  return samples;
}

namespace {

// Correlation of b[i + lag] with a[i] over frames [first, last) of a.
double CorrelationAt(std::span<const int16_t> a, std::span<const int16_t> b, int channels, int channel, long lag,
                     long first, long last) {
  const long framesB = static_cast<long>(b.size()) / channels;
  // Both bounds keep i + lag inside b: lag -100 starts at frame 100, and lag 100 with 1000 frames
  // in b stops before frame 900.
  first = std::max(first, -lag);
  last = std::min(last, framesB - lag);
  double ab = 0, aa = 0, bb = 0;
  for (long i = first; i < last; ++i) {
    const double x = a[static_cast<size_t>(i * channels + channel)];
    const double y = b[static_cast<size_t>((i + lag) * channels + channel)];
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  // Silence or an empty overlap would divide by zero, so it scores -1, the lowest possible
  // correlation.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -1;
}

}  // namespace

double BestCorrelation(std::span<const int16_t> a, std::span<const int16_t> b, int channels, int channel, int maxLag) {
  // The lag is found on a window a quarter of the way in, then the whole
  // overlap is compared at that lag.
  const long framesA = static_cast<long>(a.size()) / channels;
  const long windowFirst = framesA / 4;
  // Searching at most 4096 frames keeps the cost of trying 2 * maxLag + 1 lags down. For 66150
  // frames the window is 16537 to 20633.
  const long windowLast = std::min(framesA, windowFirst + 4096);
  long bestLag = 0;
  // Below any real score, so the first lag is always taken; on a tie the earlier lag stays.
  double best = -2;
  for (long lag = -maxLag; lag <= maxLag; ++lag) {
    const double value = CorrelationAt(a, b, channels, channel, lag, windowFirst, windowLast);
    if (value > best) {
      best = value;
      bestLag = lag;
    }
  }
  return CorrelationAt(a, b, channels, channel, bestLag, 0, framesA);
}

namespace {

// Lowest byte first, as RIFF wants: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

void WriteWave(const std::string& path, const CWaveFormatBlock& format, std::span<const uint8_t> data,
               uint32_t factSamples) {
  std::vector<uint8_t> file;
  PutTag(file, "RIFF");
  // A placeholder at offset 4, filled in once the full size is known.
  Put32(file, 0);
  PutTag(file, "WAVE");
  PutTag(file, "fmt ");
  Put32(file, static_cast<uint32_t>(format.Bytes().size()));
  file.insert(file.end(), format.Bytes().begin(), format.Bytes().end());
  // Chunks are padded to an even length, but the size field written above does not count the pad
  // byte.
  if (format.Bytes().size() % 2) file.push_back(0);
  if (format.Header().wFormatTag != 1) {
    PutTag(file, "fact");
    Put32(file, 4);
    Put32(file, factSamples);
  }
  PutTag(file, "data");
  Put32(file, static_cast<uint32_t>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  if (data.size() % 2) file.push_back(0);
  // The RIFF size leaves out its own tag and size field. A 16-byte PCM format with 100 data bytes
  // makes a 144-byte file and the value 136.
  const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
  std::memcpy(&file[4], &riff, 4);
  WriteFile(path, file);
}

long long FactSamples(const std::string& path) {
  const std::vector<uint8_t> file = ReadFile(path);
  auto get32 = [&](size_t at) {
    uint32_t value;
    std::memcpy(&value, &file[at], 4);
    return value;
  };
  // The length is checked first, because the comparisons read up to byte 11.
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(&file[8], "WAVE", 4) != 0) return -1;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = get32(at + 4);
    // The count sits right after the 8-byte chunk header, so 12 bytes must remain. The wider
    // return type keeps -1 apart from every 32-bit count.
    if (std::memcmp(&file[at], "fact", 4) == 0 && size >= 4 && at + 12 <= file.size()) return get32(at + 8);
    at += 8 + size + (size & 1);
  }
  return -1;
}

const FfmpegCompressorKind* FindFfmpegCompressorKind(const char* friendlyName) {
  // The match is exact, including case.
  for (const FfmpegCompressorKind& kind : AllFfmpegCompressorKinds())
    if (std::strcmp(kind.friendlyName, friendlyName) == 0) return &kind;
  return nullptr;
}

// A file that cannot be opened reads as empty, so callers that care must check the size.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
