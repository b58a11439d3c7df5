// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the capture tests: the scripted device installed for one test
// and checks of the sim signal in recorded data. Their folder is a
// TemporaryFolder.
#pragma once

#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimWaveInBackend.h"
#include "tests/support/PrivateStateHome.h"
#include "tests/support/TemporaryFolder.h"
#include "wave/CWave.h"

#include <memory>
#include <string>
#include <vector>

// Installs a fresh scripted device (virtual clock, one device) for a scope.
struct SimDevice {
  // Lets `frames` frames in, one 4096-byte buffer's worth at a time: the
  // callbacks of each step have run before the next, so the engine always
  // has a buffer queued, as on a device that keeps up.
  void Advance(std::uint64_t frames, WORD blockAlign);

  std::shared_ptr<SimWaveInBackend> sim = std::make_shared<SimWaveInBackend>(1, SimClock::Virtual);
  ScopedWaveInBackend installed{sim};
};

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits);

// The sim frame numbers of `data`, one per whole frame.
std::vector<std::uint32_t> FrameNumbers(const BYTE* data, std::size_t frames, WORD blockAlign);
std::vector<std::uint32_t> FrameNumbers(const CWave& wave);

// True when `numbers` run first, first + 1, ... without a gap, counted
// modulo the range of a frame of `blockAlign` bytes.
bool Consecutive(const std::vector<std::uint32_t>& numbers, std::uint32_t first, WORD blockAlign);

std::vector<unsigned char> FileBytes(const std::string& fileName);

// Reads a WAV file as CWave does.
CWave LoadWave(const std::string& fileName);
