// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveTestFiles.h"

#include <cstring>
#include <fstream>
#include <iterator>

// Supplies the WAV tests with input and with expected output. PatternWave fills a CWave whose
// bytes can be computed again, and CanonicalFile lays out the header field by field without the
// library's header code, so comparing its result with what ReadBytes returns checks the library
// against a second source.
std::vector<unsigned char> ReadBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& fileName, const std::vector<unsigned char>& bytes) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

CWave PatternWave(WORD channels, DWORD rate, WORD bits, DWORD frames) {
  CWave wave;
  wave.SetPcmFormat(channels, rate, bits);
  std::size_t size = std::size_t{frames} * wave.GetWaveFormat().nBlockAlign;
  std::unique_ptr<BYTE[]> data(new BYTE[size]);
  // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
  // is (1792 + 1) & 0xff = 1.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>((i * 7 + i / 251) & 0xff);
  wave.AttachData(std::move(data), frames);
  return wave;
}

namespace {
// Stores the low byte first, as RIFF needs on any host: 44100 in 4 bytes becomes 44 ac 00 00.
void Put(unsigned char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
}  // namespace

std::vector<unsigned char> CanonicalFile(const WAVEFORMATEX& format, const std::vector<unsigned char>& data) {
  unsigned char header[44];
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
  Put(header + 4, static_cast<std::uint32_t>(data.size() + 36), 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Put(header + 16, 16, 4);
  Put(header + 20, format.wFormatTag, 2);
  Put(header + 22, format.nChannels, 2);
  Put(header + 24, format.nSamplesPerSec, 4);
  Put(header + 28, format.nAvgBytesPerSec, 4);
  Put(header + 32, format.nBlockAlign, 2);
  Put(header + 34, format.wBitsPerSample, 2);
  std::memcpy(header + 36, "data", 4);
  Put(header + 40, static_cast<std::uint32_t>(data.size()), 4);
  std::vector<unsigned char> out(sizeof header + data.size());
  std::memcpy(out.data(), header, sizeof header);
  // An empty vector may return a null data(), which memcpy must not be given even for zero bytes.
  if (!data.empty()) std::memcpy(out.data() + sizeof header, data.data(), data.size());
  return out;
}

std::vector<Triple> AllTriples() {
  std::vector<Triple> triples;
  for (WORD channels : {WORD{1}, WORD{2}})
    for (DWORD rate : {8000u, 11025u, 22050u, 44100u})
      for (WORD bits : {WORD{8}, WORD{16}}) triples.push_back({channels, rate, bits});
  return triples;
}
