// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameCounter.h"

#include "CaptureCheck.h"

#include <cstring>

namespace {

// Numbers stereo frames and finds out which of them a capture lost or damaged. FrameCounterSample
// makes the frames; CountFrames recognises them by the marker and compares each number with the
// one due after the last recognised frame. WaveData extracts the samples from a WAV file, which
// CountFrames can take when the file is stereo.
constexpr std::int16_t kMarker = 0x2A5A;
constexpr std::uint32_t kCounterModulus = 65536;

std::uint32_t ReadLittle(const char* at, int bytes) {
  std::uint32_t value = 0;
  // Goes from the highest byte down, whatever the host's byte order: bytes 44 AC give 0xAC44, or
  // 44100. The unsigned cast stops sign extension.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

}  // namespace

void FrameCounterSample(std::uint64_t n, std::int16_t& left, std::int16_t& right) {
  left = static_cast<std::int16_t>(static_cast<std::uint16_t>(n % kCounterModulus));
  right = kMarker;
}

FrameCount CountFrames(const std::vector<char>& pcm) {
  FrameCount count;
  bool started = false;
  std::uint32_t expected = 0;
  for (std::size_t at = 0; at + 4 <= pcm.size(); at += 4) {
    ++count.frames;
    std::int16_t left, right;
    std::memcpy(&left, pcm.data() + at, 2);
    std::memcpy(&right, pcm.data() + at + 2, 2);
    if (right != kMarker) {
      ++count.damaged;
      // `expected` stays as it was, since a frame without the marker has no number to go by.
      continue;
    }
    const std::uint32_t number = static_cast<std::uint16_t>(left);
    if (started && number != expected) {
      // Adding the modulus keeps the unsigned difference right across a wrap: 65534 expected and 1
      // read gives 3 lost; 100 expected and 90 read gives 65526, a repeat.
      const std::uint32_t gap = (number + kCounterModulus - expected) % kCounterModulus;
      // A jump back of up to half the counter is a repeat, not a gap.
      if (gap < kCounterModulus / 2)
        count.lost += gap;
      else
        ++count.damaged;
    }
    started = true;
    // Continues from the frame just read, so a jump is counted once and not again for each frame
    // after it.
    expected = (number + 1) % kCounterModulus;
  }
  return count;
}

std::vector<char> WaveData(const std::string& path, int channels, int rate, std::string& problem) {
  const std::vector<char> bytes = FileBytes(path);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    problem = "not a RIFF/WAVE file";
    return {};
  }
  bool formatRight = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = ReadLittle(bytes.data() + at + 4, 4);
    const char* body = bytes.data() + at + 8;
    const std::size_t left = bytes.size() - at - 8;
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16 && left >= 16) {
      formatRight = ReadLittle(body, 2) == 1 && static_cast<int>(ReadLittle(body + 2, 2)) == channels &&
                    static_cast<int>(ReadLittle(body + 4, 4)) == rate && ReadLittle(body + 14, 2) == 16;
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      // The format must be known by now, so a "data" chunk ahead of "fmt " is refused too.
      if (!formatRight) {
        problem = "not 16-bit PCM of the channels and rate asked for";
        return {};
      }
      if (size > left) {
        problem = "its data chunk is cut short";
        return {};
      }
      return std::vector<char>(body, body + size);
    }
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  problem = "no data chunk";
  return {};
}
