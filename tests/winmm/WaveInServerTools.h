// Tools for the wave-input tests against a real sound server: shell
// commands on it, a tone played into the null sink, a known signal written
// into the pipe source, and a frequency estimate.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_types.h"

// Runs a shell command against the server of the environment; its exit code.
int RunCommand(const std::string& command);
// A command's standard output.
std::string CommandOutput(const std::string& command);

// Plays a 440 Hz tone (or `frequency`) into the null sink "virt" through
// pacat at 20 ms latency until destroyed.
class TonePlayer {
 public:
  explicit TonePlayer(double frequency = 440.0);
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Frames pacat has taken so far: it takes them at the sink's pace, so the
  // count is a clock in audio frames that runs outside the layer.
  std::uint64_t FramesWritten() const { return written_.load(); }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<std::uint64_t> written_ = 0;
  std::thread thread_;
};

// Writes frames into the pipe source's FIFO: s16le stereo, left the frame
// counter (mod 65536), right kPipeMarker. Stops after `frames` frames or
// when destroyed.
class PipeWriter {
 public:
  static constexpr std::int16_t kPipeMarker = 0x2A5A;
  PipeWriter(const std::string& fifo, std::uint32_t frames);
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

 private:
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// The frequency of the strongest component of `samples` (Hann window, FFT
// with zero padding, parabolic interpolation of the peak).
double DominantFrequency(const std::vector<double>& samples, double rate);

// The first channel of PCM data as doubles (8-bit unsigned or 16-bit signed).
std::vector<double> FirstChannel(const std::vector<BYTE>& data, WORD channels, WORD bits);
