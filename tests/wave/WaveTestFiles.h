// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers of the WAV tests: whole-file reads and writes, and a CWave
// filled with a known pattern. Their folder is a TemporaryFolder.
#pragma once

#include "tests/support/TemporaryFolder.h"
#include "wave/CWave.h"

#include <string>
#include <vector>

std::vector<unsigned char> ReadBytes(const std::string& fileName);
void WriteBytes(const std::string& fileName, const std::vector<unsigned char>& bytes);

// A wave of the given PCM format holding `frames` frames whose bytes run
// through a pattern that differs from frame to frame.
CWave PatternWave(WORD channels, DWORD rate, WORD bits, DWORD frames);

// The canonical 44-byte header followed by `data`, built by hand.
std::vector<unsigned char> CanonicalFile(const WAVEFORMATEX& format, const std::vector<unsigned char>& data);

struct Triple {
  WORD channels;
  DWORD rate;
  WORD bits;
};
// The 16 triples the recorder offers.
std::vector<Triple> AllTriples();
