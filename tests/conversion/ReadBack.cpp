// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadBack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/MediaCommands.h"

// Runs outside programs through the test support commands and turns their output into values a
// test can compare; a program that fails marks the test failed with EXPECT, and the function
// carries on.
std::map<std::string, std::string> ReadTagsWithMutagen(const std::string& path) {
  std::string output;
  EXPECT_TRUE(RunProgramForOutput({"/usr/bin/python3", READ_TAGS_SCRIPT, path}, output)) << path;
  std::map<std::string, std::string> tags;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    // Splits at the first '=', so a value may hold more of them; a repeated key keeps its last
    // value.
    if (equals != std::string::npos) tags[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return tags;
}

long long DecodedFrames(const std::string& path, int rate) {
  const std::string raw = path + ".s16";
  EXPECT_TRUE(RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-ac",
                          "2", "-ar", std::to_string(rate), "-"},
                         raw));
  std::error_code error;
  const auto size = std::filesystem::file_size(raw, error);
  std::filesystem::remove(raw, error);
  // A frame is two 16-bit channels, 4 bytes: 176400 bytes are 44100 frames.
  return static_cast<long long>(size / 4);
}
