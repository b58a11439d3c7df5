// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests that talk to a real sound server: the shared private
// one that ./test starts, or one of the test's own.
#pragma once

#include "tests/support/ShellCommand.h"

#include <cstdlib>
#include <string>

// The shared private server's folder, or null when there is none.
inline const char* SharedSoundServer() { return std::getenv("TEST_SOUND_SERVER"); }

inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

inline std::string DefaultSource() { return Trimmed(CommandOutput("pactl get-default-source")); }

// Makes `name` the shared server's default source, once the server reports
// it (scripts/sound-server default-source).
inline void SetDefaultSource(const std::string& name) {
  CommandOutput(std::string(TEST_SOURCE_DIR) + "/scripts/sound-server default-source '" + SharedSoundServer() + "' '" +
                name + "'");
}

// Puts the shared server's default source and the given sources' volumes
// back as they were, so the tests that follow find the server unchanged.
class SoundServerState {
 public:
  SoundServerState() : m_defaultSource(DefaultSource()) {}
  ~SoundServerState() {
    if (!m_defaultSource.empty()) SetDefaultSource(m_defaultSource);
    CommandOutput("pactl set-source-volume pipe 100%");
    CommandOutput("pactl set-source-volume virt.monitor 100%");
  }
  SoundServerState(const SoundServerState&) = delete;
  SoundServerState& operator=(const SoundServerState&) = delete;

 private:
  std::string m_defaultSource;
};

// The raw volume of the first channel of source `name` as `pactl list
// sources` shows it, or -1.
inline long PactlSourceVolume(const std::string& name) {
  const std::string listing = CommandOutput("pactl list sources");
  const std::size_t at = listing.find("Name: " + name + "\n");
  if (at == std::string::npos) return -1;
  // "\tVolume: front-left: 65536 / 100% / 0.00 dB, ..."
  const std::string label = "\tVolume: ";
  const std::size_t volume = listing.find(label, at);
  if (volume == std::string::npos) return -1;
  const std::size_t colon = listing.find(": ", volume + label.size());
  if (colon == std::string::npos) return -1;
  return std::strtol(listing.c_str() + colon + 2, nullptr, 10);
}
