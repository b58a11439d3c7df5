// SPDX-License-Identifier: GPL-3.0-or-later
// Tools for the wave-input tests against a real sound server: shell
// commands on it, servers of a test's own, a tone played into the null
// sink, and a frequency estimate; the known signal of the pipe source and
// the stall under load come from ServerStallTools.h.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_types.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/winmm/ServerStallTools.h"

// Runs a shell command against the server of the environment; its exit code.
int RunCommand(const std::string& command);

// Makes `name` the default source of the server whose folder is `dir` and
// returns once the server reports it (scripts/sound-server default-source);
// the exit code.
int SetDefaultSource(const std::string& dir, const std::string& name);

// Points this process at the server whose folder is `dir` (XDG_RUNTIME_DIR,
// HOME, no PULSE_SERVER) for its lifetime, and back again after.
class ServerEnvironment {
 public:
  explicit ServerEnvironment(const std::string& dir);

 private:
  ScopedEnvironment m_environment;
};

// A private server of the test's own (scripts/sound-server) in a fresh
// folder, stopped and removed with it; Kill ends it the hard way, as a crash
// would.
class OwnSoundServer {
 public:
  // Later: the folder is made now, the server only by Start, as a server
  // that starts after a program that looks for it.
  enum class Starting { Now, Later };
  explicit OwnSoundServer(Starting starting = Starting::Now);
  ~OwnSoundServer();
  bool Start();
  OwnSoundServer(const OwnSoundServer&) = delete;
  OwnSoundServer& operator=(const OwnSoundServer&) = delete;

  bool Started() const { return m_started; }
  std::string Dir() const { return m_folder.Root().string(); }
  // SIGKILL, then waits (at most 10 s) for the process to be gone.
  bool Kill();
  // Stops the server (SIGSTOP) for `duration`, then lets it go on: a server
  // that the machine did not schedule for that long.
  bool Stall(std::chrono::milliseconds duration);

 private:
  TemporaryFolder m_folder;  // outlives the server in it
  bool m_started = false;
};

// Plays a 440 Hz tone (or `frequency`) into the null sink "virt" through
// pacat at 20 ms latency until destroyed.
class TonePlayer {
 public:
  explicit TonePlayer(double frequency = 440.0);
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // The tone goes to pacat in pieces of this many frames (10 ms).
  static constexpr std::uint64_t kChunkFrames = 441;

  // Frames pacat has taken so far: it takes them at the sink's pace, so the
  // count is a clock in audio frames that runs outside the layer, in steps
  // of kChunkFrames.
  std::uint64_t FramesWritten() const { return m_written.load(); }

 private:
  std::atomic<bool> m_stop = false;
  std::atomic<std::uint64_t> m_written = 0;
  std::thread m_thread;
};

// The frequency of the strongest component of `samples` (Hann window, FFT
// with zero padding, parabolic interpolation of the peak).
double DominantFrequency(const std::vector<double>& samples, double rate);

// The first channel of PCM data as doubles (8-bit unsigned or 16-bit signed).
std::vector<double> FirstChannel(const std::vector<BYTE>& data, WORD channels, WORD bits);
