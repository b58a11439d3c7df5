// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureTestSupport.h"

#include "wave/CFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

// Drives the scripted capture device and checks what was recorded from it. Advance moves the
// device on in steps, and FrameNumbers then turns recorded bytes back into the frame numbers that
// Consecutive tests for gaps.
void SimDevice::Advance(std::uint64_t frames, WORD blockAlign) {
  // With 4-byte frames a step is 1024 frames, so 2500 frames go in as 1024, 1024 and 452.
  std::uint64_t step = 4096u / blockAlign;
  for (std::uint64_t done = 0; done < frames; done += step) sim->AdvanceFrames(std::min(step, frames - done));
}

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WORD align = static_cast<WORD>(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

std::vector<std::uint32_t> FrameNumbers(const BYTE* data, std::size_t frames, WORD blockAlign) {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(frames);
  for (std::size_t i = 0; i < frames; ++i) numbers.push_back(SimWaveInFrameNumber(data + i * blockAlign, blockAlign));
  return numbers;
}

std::vector<std::uint32_t> FrameNumbers(const CWave& wave) {
  return FrameNumbers(wave.GetData(), wave.GetFrameCount(), wave.GetWaveFormat().nBlockAlign);
}

bool Consecutive(const std::vector<std::uint32_t>& numbers, std::uint32_t first, WORD blockAlign) {
  // Narrow frames hold only the low part of the number: with 2 bytes, 65535 is followed by 0. The
  // 64-bit type is needed for 1 << 32.
  std::uint64_t modulo = blockAlign >= 4 ? (std::uint64_t{1} << 32) : (std::uint64_t{1} << (8 * blockAlign));
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] != (first + i) % modulo) return false;
  return true;
}

std::vector<unsigned char> FileBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CWave LoadWave(const std::string& fileName) {
  CWave wave;
  CFile file(fileName, CFile::Mode::read);
  wave.ReadWaveFile(file);
  return wave;
}
