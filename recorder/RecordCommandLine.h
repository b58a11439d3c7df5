// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's command line: --help, --version, and a recording made
// without a window or a display,
//
//   recorder --record FILE [--duration TIME] [--source default|monitor|NAME]
//            [--channels 1|2] [--rate HZ] [--bits 8|16] [--type TYPE]
//
// read into RecordOptions. Pure; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct RecordOptions {
  enum class Answer { kWindow, kHelp, kVersion, kRecord };
  enum class Source { kDefault, kMonitor, kNamed };

  Answer answer = Answer::kWindow;
  std::string file;                              // the bytes of FILE
  std::optional<std::chrono::seconds> duration;  // none: until a signal
  Source source = Source::kDefault;
  std::string sourceName;  // for kNamed, as the sound server names it
  std::int32_t channels = 1;
  std::int32_t samplesPerSec = 8000;
  std::int32_t bitsPerSample = 16;
  int typeIndex = 0;  // of SaveTypes(): --type, else FILE's extension, else WAV
};

// The exit status of a wrong option or value, which records nothing.
inline constexpr int kRecordUsageError = 2;

// Reads the arguments. False with `error` saying why for a wrong option or
// value; no argument at all (or only what Qt takes, none of ours) answers
// kWindow.
bool ParseRecordCommandLine(int argc, char* argv[], RecordOptions& options, std::string& error);

// "1h30m", "90m", "45s", "1h30m15s", or whole seconds ("90"); nothing for
// anything else, or for no time at all.
std::optional<std::chrono::seconds> ParseDuration(const std::string& text);

// The text --help prints.
std::string RecordCommandLineHelp();
