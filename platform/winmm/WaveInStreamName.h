// SPDX-License-Identifier: GPL-3.0-or-later
// The name of the record streams that waveInOpen opens on this thread while
// a WaveInStreamName lives, so that the desktop's volume controls tell a
// program's streams apart (its waveform beside its recording). Without one,
// a stream is named after its application (SoundServerApplication.h).
// Scopes nest: the innermost names. Threads: each thread has its own.
#pragma once

#include <string>

class WaveInStreamName {
 public:
  explicit WaveInStreamName(std::string name);
  ~WaveInStreamName();
  WaveInStreamName(const WaveInStreamName&) = delete;
  WaveInStreamName& operator=(const WaveInStreamName&) = delete;

  // The name in force on this thread; empty when there is none.
  static std::string Current();
  // The name a stream opened now gets: Current(), else the application's.
  static std::string ForNewStream();

 private:
  std::string m_name;
  const WaveInStreamName* m_outer;
};
