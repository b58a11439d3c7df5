// Small helpers of the WAV tests: a private folder, whole-file reads and
// writes, and a CWave filled with a known pattern.
#pragma once

#include "wave/CWave.h"

#include <filesystem>
#include <string>
#include <vector>

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  std::string Path(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& Root() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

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
